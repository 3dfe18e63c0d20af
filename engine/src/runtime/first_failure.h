// The outcome of work that runs side by side: success, or the failure that started the trouble.
#pragma once

#include <exception>
#include <mutex>
#include <vector>

#include "base/error.h"
#include "runtime/spawn.h"

namespace velmora {

/// Keeps the first error or panic, except that TaskCancel, which is how the others are made to stop, gives way to any
/// other. Thread-safe.
class FirstFailure {
 public:
  void record(Outcome<Status> outcome);

  /// The failure, if there was one; a panic continues in the caller.
  Status status() const;

 private:
  mutable std::mutex mutex_;
  Outcome<Status> first_;
};

/// Runs the operations on the workers and waits for all of them, so they may refer to what the caller owns. One that
/// fails must itself see to it that the others end, usually by closing the stream that they share.
Async<Status> run_side_by_side(std::vector<Async<Status>> operations);

}  // namespace velmora
