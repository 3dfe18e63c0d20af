/*
 * Runs tasks on a fixed set of threads and starts an extra one whenever those are all spoken for.
 * `queue_mutex_` guards the queue, the idle count, the stop flag and the list of extra threads.
 */
#include "cshim/thread_pool.h"

#include <stdexcept>
#include <utility>

#include "host/server.h"

namespace velmora::storage {
namespace {

constexpr const char* kStopped = "ThreadPool has been stopped.";

ThreadPool* instance = nullptr;

/// Keeps the calling thread known to the host.
struct HostThread {
  HostThread() { host::my_thread_init(); }
  HostThread(const HostThread&) = delete;
  ~HostThread() { host::my_thread_end(); }
};

}  // namespace

void ThreadPool::initialize() {
  if (!instance) instance = new ThreadPool(kThreads);
}

void ThreadPool::shutdown() {
  delete instance;
  instance = nullptr;
}

ThreadPool& ThreadPool::get_instance() {
  if (!instance) throw std::runtime_error(kStopped);
  return *instance;
}

ThreadPool::ThreadPool(size_t n_threads) : idle_workers_(n_threads) {
  try {
    while (workers_.size() < n_threads) workers_.emplace_back([this] { serve(); });
  } catch (...) {
    // The destructor does not run when the constructor throws, and the threads already started
    // would never end, so joining them would hang.
    stop();
    throw;
  }
}

// The thread members are declared last, so they are destroyed and joined first, while the queue
// and mutex still exist.
ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::stop() {
  std::lock_guard lock(queue_mutex_);
  stop_flag_ = true;
  condition_.notify_all();
}

std::future<void> ThreadPool::submit(std::function<void()> task) {
  Task packaged(std::move(task));
  std::future<void> future = packaged.get_future();
  std::lock_guard lock(queue_mutex_);
  if (stop_flag_) throw std::runtime_error(kStopped);
  // Each queued task already claims an idle worker. With 2 idle and 2 queued, a new task gets its
  // own thread.
  if (idle_workers_ > tasks_.size()) {
    tasks_.push_back(std::move(packaged));
    condition_.notify_one();
  } else {
    start_extra_thread(std::move(packaged));
  }
  return future;
}

void ThreadPool::serve() {
  const HostThread registration;
  std::unique_lock lock(queue_mutex_);
  while (true) {
    condition_.wait(lock, [&] { return stop_flag_ || !tasks_.empty(); });
    // A stop ends the worker only once the queue is empty, so queued tasks still run.
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    --idle_workers_;
    lock.unlock();
    task();
    lock.lock();
    ++idle_workers_;
  }
}

void ThreadPool::start_extra_thread(Task task) {
  // Erasing an entry joins its thread, which is brief as its task is over. The list keeps the
  // other entries in place, and their threads hold references to `is_done`.
  extra_threads_.remove_if([](const ExtraThread& extra) { return extra.is_done || !extra.thread.joinable(); });
  ExtraThread& extra = extra_threads_.emplace_back();
  extra.thread = std::jthread([&is_done = extra.is_done, run = std::move(task)] mutable {
    const HostThread registration;
    run();
    is_done = true;
  });
}

}  // namespace velmora::storage
