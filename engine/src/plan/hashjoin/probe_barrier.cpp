/*
 * Counts down one shared state behind a mutex, and wakes the waiting coroutines when the count
 * reaches zero. A handle arrives once, through `wait` or through its destructor, and the latter
 * also marks the state poisoned. Each waiter reads that mark after waking, so one lost participant
 * fails the others instead of leaving them asleep.
 */
#include "plan/hashjoin/probe_barrier.h"

#include "base/log.h"
#include "base/panic.h"
#include "runtime/condvar.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::hashjoin::utils"};

}  // namespace

struct ProbeBarrier::ProbeBarrierInner {
  void arrive(Condvar::Lock lock) {
    if (--remaining == 0) all_arrived.notify_all(std::move(lock));
  }

  std::mutex mutex;
  Condvar all_arrived;
  size_t remaining = 0;
  bool poisoned = false;
};

std::vector<ProbeBarrier> ProbeBarrier::create(size_t participants) {
  const auto inner = std::make_shared<ProbeBarrierInner>();
  inner->remaining = participants;
  std::vector<ProbeBarrier> handles;
  while (handles.size() < participants) handles.push_back(ProbeBarrier(inner));
  return handles;
}

ProbeBarrier::~ProbeBarrier() {
  // Null after a move or a wait, so an arrival is not counted twice.
  if (!inner_) return;
  Condvar::Lock lock(inner_->mutex);
  inner_->poisoned = true;
  logger.error("poison the probe barrier, the remain of paricipants = {}", inner_->remaining);
  inner_->arrive(std::move(lock));
}

Async<Status> ProbeBarrier::wait() {
  check(inner_ != nullptr, "the participant has already waited at the probe barrier");
  // Empties the handle and keeps the shared state alive across the suspension.
  const std::shared_ptr<ProbeBarrierInner> barrier = std::move(inner_);
  Condvar::Lock lock(barrier->mutex);
  logger.debug("waiting for probe barrier, the remain of paricipants = {}", barrier->remaining);
  barrier->arrive(std::move(lock));

  // `arrive` consumed the lock, and the count must be read under a new one.
  lock = Condvar::Lock(barrier->mutex);
  while (barrier->remaining != 0 && !barrier->poisoned) co_await barrier->all_arrived.wait(lock);
  if (barrier->poisoned) co_return internal_error("Probe barrier was poisoned");
  co_return {};
}

}  // namespace velmora
