// The point at which the probers of one hash join meet, once each is through with its outer input.
#pragma once

#include <memory>
#include <vector>

#include "base/error.h"
#include "runtime/async.h"

namespace velmora {

/// One participant's handle. Dropping it without having waited counts as arriving, and poisons the barrier.
class ProbeBarrier {
 public:
  static std::vector<ProbeBarrier> create(size_t participants);

  ProbeBarrier(ProbeBarrier&&) = default;
  ~ProbeBarrier();

  /// Returns when all have arrived, and at once if the barrier is already poisoned. Fails if it is poisoned by then.
  /// A second wait is a panic.
  Async<Status> wait();

 private:
  struct ProbeBarrierInner;

  explicit ProbeBarrier(std::shared_ptr<ProbeBarrierInner> inner) : inner_(std::move(inner)) {}

  std::shared_ptr<ProbeBarrierInner> inner_;  // Null once this participant has arrived.
};

}  // namespace velmora
