// Threads for work that blocks: storage calls, client libraries, long file operations. They are started on demand and
// end after some idle seconds.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace velmora {

class BlockingPool {
 public:
  using Job = std::move_only_function<void()>;

  ~BlockingPool() { stop(); }

  /// Runs the job, which must not throw, on a thread of its own; it queues only when the pool is at its limit.
  void submit(Job job);

  /// Finishes all jobs and joins the threads. A later submit() panics.
  void stop();

 private:
  using Threads = std::list<std::thread>;

  void serve(Threads::iterator self);

  std::mutex mutex_;
  std::condition_variable job_arrived_;
  std::deque<Job> jobs_;
  Threads threads_;
  std::thread retired_;  // the last thread that ran out of work; the next one to do so joins it
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace velmora
