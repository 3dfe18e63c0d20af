/*
 * Spawns a set of operations, waits for each one started and reduces their outcomes to one status.
 * Each runs under a panic guard and records into a FirstFailure in the parent's frame, so the
 * parent must not end before they do.
 */
#include "runtime/first_failure.h"

namespace velmora {
namespace {

Async<> run_and_record(Async<Status> operation, FirstFailure& failure) {
  failure.record(co_await catch_panic(std::move(operation)));
}

}  // namespace

void FirstFailure::record(Outcome<Status> outcome) {
  if (outcome && *outcome) return;
  const std::scoped_lock lock(mutex_);
  // A cancel, then an I/O error, then a panic leave the I/O error: only success or a cancel is
  // replaced.
  if (first_ && (*first_ || first_->error().is_cancel())) first_ = std::move(outcome);
}

Status FirstFailure::status() const {
  const std::scoped_lock lock(mutex_);
  if (!first_) std::rethrow_exception(first_.error());
  return *first_;
}

Async<Status> run_side_by_side(std::vector<Async<Status>> operations) {
  FirstFailure failure;
  std::vector<JoinHandle<void>> running;
  // With the room reserved, push_back cannot fail after a spawn and lose the handle of running
  // work.
  running.reserve(operations.size());
  try {
    for (Async<Status>& operation : operations) running.push_back(spawn(run_and_record(std::move(operation), failure)));
  } catch (...) {
    failure.record(std::unexpected(std::current_exception()));  // those already started must still be joined
  }
  for (const JoinHandle<void>& operation : running) co_await operation.join();
  co_return failure.status();
}

}  // namespace velmora
