/*
 * Runs posted coroutines on a fixed set of threads, from one first-in, first-out queue under a
 * mutex. A worker that finds it empty may poll briefly, then sleeps on its own alarm. searchers_
 * counts the pollers and the workers woken but not yet running again, and post() wakes another
 * only when the queue is longer than that. Two atomic flags show the load to readers without the
 * mutex.
 */
#include "runtime/worker_pool.h"

#include <chrono>

#include "runtime/thread_hooks.h"

namespace velmora {
namespace {

constexpr size_t kMaxPollers = 2;
constexpr std::chrono::microseconds kPollTime{20};

void relax_processor() {
#ifdef __x86_64__
  __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(size_t threads) : workers_(threads) {
  try {
    for (Worker& worker : workers_) {
      worker.thread = std::thread([this, &worker] {
        const ThreadRegistration registration("velmora-worker");
        while (const auto coroutine = next(worker)) coroutine.resume();
      });
    }
  } catch (...) {
    // The destructor does not run when a constructor throws, and destroying a joinable thread
    // would end the process.
    stop();
    throw;
  }
}

void WorkerPool::post(std::coroutine_handle<> coroutine) {
  auto lock = acquire();
  ready_.push_back(coroutine);
  Worker* sleeper = nullptr;
  // With two ready and one searcher, 2 > 1 wakes a sleeper; with two searchers nobody more is
  // needed.
  if (ready_.size() > searchers_ && !sleepers_.empty()) {
    sleeper = sleepers_.back();
    sleepers_.pop_back();
    sleeper->awake = true;
    // Counted on the sleeper's behalf, so that the next post does not rely on it twice; sleep()
    // takes it back.
    ++searchers_;
  }
  publish_load();
  lock.unlock();
  if (sleeper != nullptr) sleeper->alarm.notify_one();
}

void WorkerPool::stop() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  for (Worker& worker : workers_) worker.alarm.notify_one();
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

std::coroutine_handle<> WorkerPool::next(Worker& self) {
  auto lock = acquire();
  if (ready_.empty() && searchers_ < kMaxPollers) poll(lock);
  while (ready_.empty()) {
    // Tested only when the queue is empty, so coroutines already posted still run before the
    // threads end.
    if (stopping_) return nullptr;
    sleep(self, lock);
  }
  const auto coroutine = ready_.front();
  ready_.pop_front();
  publish_load();
  return coroutine;
}

void WorkerPool::poll(std::unique_lock<std::mutex>& lock) {
  ++searchers_;
  const auto until = std::chrono::steady_clock::now() + kPollTime;
  const auto has_time = [until] { return std::chrono::steady_clock::now() < until; };
  while (ready_.empty() && has_time()) {
    // Released so that post() can get in. The flag is only a hint, and the queue is checked again
    // under the mutex.
    lock.unlock();
    while (!has_work_.load(std::memory_order_relaxed) && has_time()) relax_processor();
    lock = acquire();
  }
  --searchers_;
}

void WorkerPool::sleep(Worker& self, std::unique_lock<std::mutex>& lock) {
  self.awake = false;
  sleepers_.push_back(&self);
  self.alarm.wait(lock, [&] { return self.awake || stopping_; });
  // A worker roused by stop() alone was never counted as a searcher.
  if (self.awake) --searchers_;
}

void WorkerPool::publish_load() {
  has_work_.store(!ready_.empty(), std::memory_order_relaxed);
  // With three ready and two searchers, one coroutine has no worker coming for it.
  saturated_.store(ready_.size() > searchers_, std::memory_order_relaxed);
}

// The mutex is held for nanoseconds, so trying a few times is cheaper than going to sleep on it.
std::unique_lock<std::mutex> WorkerPool::acquire() {
  for (int attempt = 0; attempt < 32; ++attempt) {
    if (mutex_.try_lock()) return {mutex_, std::adopt_lock};
    relax_processor();
  }
  return std::unique_lock(mutex_);
}

}  // namespace velmora
