/*
 * Keeps callbacks in a map ordered by deadline, with a serial number to tell equal deadlines
 * apart, and runs them on one thread. The mutex stays held during a callback, so one that called
 * add() or cancel() would deadlock.
 */
#include "runtime/timer_queue.h"

#include "runtime/thread_hooks.h"

namespace velmora {

// The thread uses the other members at once; they are ready because thread_ is declared last.
TimerQueue::TimerQueue() : thread_(&TimerQueue::serve, this) {}

TimerQueue::Id TimerQueue::add(Clock::time_point deadline, std::function<void()> callback) {
  const std::scoped_lock lock(mutex_);
  const Id id{deadline, next_serial_++};
  timers_.emplace(id, std::move(callback));
  // Most timers are cancelled long before they are due; those need not wake the thread at all.
  if (deadline < wake_at_) {
    wake_at_ = deadline;
    changed_.notify_one();
  }
  return id;
}

void TimerQueue::cancel(Id timer) {
  const std::scoped_lock lock(mutex_);
  timers_.erase(timer);
}

void TimerQueue::expire_all() {
  const std::scoped_lock lock(mutex_);
  expire_until(Clock::time_point::max());
}

void TimerQueue::stop() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TimerQueue::serve() {
  const ThreadRegistration registration("velmora-timer");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (const auto now = Clock::now(); now >= wake_at_) {
      expire_until(now);
      // Cancelling does not move wake_at_, so the thread may wake to find nothing due and merely
      // set the next time here.
      wake_at_ = timers_.empty() ? Clock::time_point::max() : timers_.begin()->first.first;
    }
    changed_.wait_until(lock, std::min(wake_at_, Clock::now() + std::chrono::hours(1)));
  }
}

// Each entry leaves the map before its callback runs, so it fires at most once, earliest deadline
// first.
void TimerQueue::expire_until(Clock::time_point now) {
  while (!timers_.empty() && timers_.begin()->first.first <= now) timers_.extract(timers_.begin()).mapped()();
}

}  // namespace velmora
