// A condition variable on which a coroutine waits without holding a thread. Channels and barriers are built on it.
//
// It pairs with a plain std::mutex, which is released for the whole suspension and taken again by whichever thread
// resumes the waiter. As ever, a waiter tests its condition in a loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/timer_queue.h"

namespace velmora {

class Condvar {
 public:
  using Lock = std::unique_lock<std::mutex>;
  using Deadline = std::optional<Clock::time_point>;

  class [[nodiscard]] Waiter : public std::suspend_always {
   public:
    void await_suspend(std::coroutine_handle<> self);
    /// False if the deadline came first.
    bool await_resume();

   private:
    friend Condvar;
    Waiter(Condvar& condvar, std::mutex& mutex, Deadline deadline)
        : condvar_(condvar), mutex_(mutex), deadline_(deadline) {}

    /// The timer and a notifier may race; whoever claims the waiter resumes it.
    bool claim() { return !claimed_.exchange(true); }

    Condvar& condvar_;
    std::mutex& mutex_;
    Deadline deadline_;
    TimerQueue::Id timer_;
    std::coroutine_handle<> coroutine_;
    std::atomic<bool> claimed_ = false;
    bool timed_out_ = false;
  };

  Waiter wait(Lock& lock, Deadline deadline = {}) { return {*this, *lock.mutex(), deadline}; }

  /// For threads outside the run time.
  void wait_blocking(Lock& lock) { threads_.wait(lock); }

  /// These take the held lock and release it before anybody is woken. The longest waiter goes first.
  void notify_one(Lock lock);
  void notify_all(Lock lock);

 private:
  std::vector<Waiter*> waiters_;
  std::condition_variable threads_;
};

}  // namespace velmora
