// A barrier for a number of participants that is not known in advance: each attaches when it starts on a step, and
// leaves with detach_and_wait(), which returns once all have left.
#pragma once

#include <mutex>

#include "base/error.h"
#include "runtime/async.h"
#include "runtime/condvar.h"

namespace velmora {

class Barrier {
 public:
  /// One participant. Dropping it before detach_and_wait() means that its share of the step was not done: it leaves,
  /// and poisons the barrier for good.
  class [[nodiscard]] Guard {
   public:
    Guard(Guard&& other) noexcept : barrier_(std::exchange(other.barrier_, nullptr)) {}
    ~Guard();

    /// Fails with "Barrier was poisoned" if any participant has been dropped.
    Async<Status> detach_and_wait();

   private:
    friend Barrier;
    explicit Guard(Barrier& barrier) : barrier_(&barrier) {}

    Barrier* barrier_;  // null once detached
  };

  /// Fails, without counting the caller, if the barrier is poisoned. The barrier must outlive the guard.
  Result<Guard> attach();

 private:
  void detach(Condvar::Lock lock);

  std::mutex mutex_;
  Condvar all_left_;
  size_t remaining_ = 0;
  bool poisoned_ = false;
};

}  // namespace velmora
