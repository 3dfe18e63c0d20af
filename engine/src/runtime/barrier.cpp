/*
 * Counts participants under one mutex and wakes the waiters when the count falls to zero. A
 * dropped guard sets the poison flag before it leaves, so those it wakes see the failure.
 */
#include "runtime/barrier.h"

#include "base/panic.h"

namespace velmora {
namespace {

std::unexpected<Error> poisoned_error() { return internal_error("Barrier was poisoned"); }

}  // namespace

Result<Barrier::Guard> Barrier::attach() {
  const std::scoped_lock lock(mutex_);
  if (poisoned_) return poisoned_error();
  ++remaining_;
  return Guard(*this);
}

void Barrier::detach(Condvar::Lock lock) {
  if (--remaining_ == 0) all_left_.notify_all(std::move(lock));
}

Barrier::Guard::~Guard() {
  if (barrier_ == nullptr) return;
  Condvar::Lock lock(barrier_->mutex_);
  barrier_->poisoned_ = true;
  barrier_->detach(std::move(lock));
}

Async<Status> Barrier::Guard::detach_and_wait() {
  check(barrier_ != nullptr, "the participant has already left the barrier");
  // Emptying the guard first keeps its destructor from leaving a second time and poisoning the
  // barrier.
  Barrier& barrier = *std::exchange(barrier_, nullptr);
  barrier.detach(Condvar::Lock(barrier.mutex_));

  // The first lock went into detach(), so the count is read under a new one.
  Condvar::Lock lock(barrier.mutex_);
  while (barrier.remaining_ > 0) co_await barrier.all_left_.wait(lock);
  if (barrier.poisoned_) co_return poisoned_error();
  co_return {};
}

}  // namespace velmora
