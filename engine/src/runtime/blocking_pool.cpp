/*
 * Runs queued jobs on threads that serve one shared queue under one mutex. A thread that stays
 * idle too long takes itself off the list, while stop() lets the queue run dry and joins whatever
 * is left.
 */
#include "runtime/blocking_pool.h"

#include <chrono>
#include <utility>

#include "base/panic.h"
#include "runtime/thread_hooks.h"

namespace velmora {
namespace {

constexpr size_t kMaxThreads = 512;
constexpr std::chrono::seconds kIdleTime{10};

}  // namespace

void BlockingPool::submit(Job job) {
  const std::scoped_lock lock(mutex_);
  check(!stopping_, "the run time has been shut down");
  // An idle thread may already be owed to a queued job: with one idle and one queued, a new thread
  // starts.
  if (idle_ <= jobs_.size() && threads_.size() < kMaxThreads) {
    Threads started(1);
    started.front() = std::thread(&BlockingPool::serve, this, started.begin());
    threads_.splice(threads_.end(), started);
  }
  jobs_.push_back(std::move(job));
  job_arrived_.notify_one();
}

void BlockingPool::stop() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  job_arrived_.notify_all();
  // No thread retires any more, so the list stands still.
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  if (retired_.joinable()) retired_.join();
}

void BlockingPool::serve(Threads::iterator self) {
  const ThreadRegistration registration("velmora-block");
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    job_arrived_.wait_for(lock, kIdleTime, [this] { return !jobs_.empty() || stopping_; });
    --idle_;
    if (jobs_.empty()) break;

    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Destroys what the job captured before the mutex is taken again.
    job = nullptr;
    lock.lock();
  }
  if (stopping_) return;

  // A thread cannot join itself, so it parks its handle here and joins the one parked before.
  std::thread predecessor = std::exchange(retired_, std::move(*self));
  threads_.erase(self);
  lock.unlock();
  if (predecessor.joinable()) predecessor.join();
}

}  // namespace velmora
