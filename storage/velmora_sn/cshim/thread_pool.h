// The threads of parallel reads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::storage {

/// A task never waits for a thread: readers block on their consumers, and one that is queued behind them may be the
/// very one those consumers need. When no pool thread is free, the task gets a thread of its own.
class ThreadPool {
 public:
  static constexpr size_t kThreads = 32;

  static void initialize();
  /// Runs what is queued, and waits for every thread.
  static void shutdown();
  /// Throws `std::runtime_error` unless the pool is running.
  static ThreadPool& get_instance();

  explicit ThreadPool(size_t n_threads);
  ~ThreadPool();

  /// The future also carries an exception of the task.
  std::future<void> submit(std::function<void()> task);

 private:
  using Task = std::packaged_task<void()>;

  struct ExtraThread {
    std::atomic<bool> is_done = false;
    std::jthread thread;
  };

  void serve();
  void start_extra_thread(Task task);
  void stop();

  std::mutex queue_mutex_;
  std::condition_variable condition_;
  std::deque<Task> tasks_;
  bool stop_flag_ = false;
  size_t idle_workers_;
  std::vector<std::jthread> workers_;
  std::list<ExtraThread> extra_threads_;
};

}  // namespace velmora::storage
