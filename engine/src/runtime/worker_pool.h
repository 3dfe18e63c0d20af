// The threads that resume coroutines.
//
// There are many more workers than cores, so idle ones must stay out of the way: at most two poll the queue, briefly,
// which spares a hand-over between two stages its system calls. The rest sleep, and the one that slept last wakes
// first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class WorkerPool {
 public:
  explicit WorkerPool(size_t threads);
  ~WorkerPool() { stop(); }

  /// Queues the coroutine to be resumed. Any thread may call this.
  void post(std::coroutine_handle<> coroutine);

  /// Whether a coroutine is ready to run and no worker is free for it.
  bool is_saturated() const { return saturated_.load(std::memory_order_relaxed); }

  /// Joins the workers once the queue is empty. What is posted later never runs.
  void stop();

 private:
  struct Worker {
    std::condition_variable alarm;
    bool awake = false;
    std::thread thread;
  };

  std::coroutine_handle<> next(Worker& self);
  void poll(std::unique_lock<std::mutex>& lock);
  void sleep(Worker& self, std::unique_lock<std::mutex>& lock);
  void publish_load();
  std::unique_lock<std::mutex> acquire();

  std::mutex mutex_;
  std::deque<std::coroutine_handle<>> ready_;
  std::vector<Worker*> sleepers_;
  size_t searchers_ = 0;  // workers that are polling or waking up, and will each take one coroutine
  bool stopping_ = false;
  std::atomic<bool> has_work_ = false;
  std::atomic<bool> saturated_ = false;
  std::deque<Worker> workers_;
};

}  // namespace velmora
