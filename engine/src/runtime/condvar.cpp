/*
 * Parks coroutines on a list and posts them to the workers once a notifier or the deadline timer
 * claims them. The list is touched only under the caller's mutex, which a resumed waiter takes
 * again before it leaves.
 */
#include "runtime/condvar.h"

#include <utility>

#include "runtime/runtime.h"

namespace velmora {

void Condvar::Waiter::await_suspend(std::coroutine_handle<> self) {
  coroutine_ = self;
  condvar_.waiters_.push_back(this);
  if (deadline_) {
    timer_ = Runtime::instance().timers().add(*deadline_, [this] {
      if (!claim()) return;
      timed_out_ = true;
      Runtime::instance().workers().post(coroutine_);
    });
  }
  // Must come last: once the mutex is free, the coroutine may run elsewhere and destroy this
  // waiter.
  mutex_.unlock();
}

bool Condvar::Waiter::await_resume() {
  mutex_.lock();
  if (deadline_) Runtime::instance().timers().cancel(timer_);
  // A notifier that lost the claim may already have removed it; then this finds nothing.
  if (timed_out_) std::erase(condvar_.waiters_, this);
  return !timed_out_;
}

void Condvar::notify_one(Lock lock) {
  threads_.notify_one();
  while (!waiters_.empty()) {
    Waiter* waiter = waiters_.front();
    waiters_.erase(waiters_.begin());
    if (waiter->claim()) {
      lock.unlock();
      return Runtime::instance().workers().post(waiter->coroutine_);
    }
  }
}

void Condvar::notify_all(Lock lock) {
  threads_.notify_all();
  std::vector<Waiter*> claimed = std::exchange(waiters_, {});
  // Claimed under the lock, because a timed-out waiter cannot pass await_resume() and vanish until
  // it is released.
  std::erase_if(claimed, [](Waiter* waiter) { return !waiter->claim(); });
  lock.unlock();
  for (const Waiter* waiter : claimed) Runtime::instance().workers().post(waiter->coroutine_);
}

}  // namespace velmora
