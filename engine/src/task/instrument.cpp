/*
 * Keeps times as whole seconds plus a remainder below one second, and adds up what the executions
 * of one task cost. For each execution start_execute() sets the start time, trace_send() adds rows
 * as blocks go out and stop_execute() adds the run time, so they must come in that order. All
 * share one mutex, and record() gives a copy.
 */
#include "task/instrument.h"

#include "base/panic.h"

namespace velmora {
namespace {

constexpr uint32_t kNanosPerSecond = 1'000'000'000;

/// Moves whole seconds out of `nanos`. False on overflow.
bool carry(Duration& duration) {
  const uint32_t whole = duration.nanos / kNanosPerSecond;
  duration.nanos %= kNanosPerSecond;
  return !__builtin_add_overflow(duration.secs, whole, &duration.secs);
}

}  // namespace

// Read input may hold a second or more in `nanos`: 1 s and 2'500'000'000 ns become 3 s and
// 500'000'000 ns.
Status Duration::after_read() {
  if (!carry(*this)) return internal_error("overflow deserializing Duration");
  return {};
}

Duration Duration::since(Clock::time_point start) {
  const uint64_t elapsed = std::chrono::nanoseconds(Clock::now() - start).count();
  return {elapsed / kNanosPerSecond, static_cast<uint32_t>(elapsed % kNanosPerSecond)};
}

Duration& Duration::operator+=(Duration other) {
  // Two remainders sum to less than 2'000'000'000, which fits 32 bits: 700'000'000 + 600'000'000
  // carries one second and leaves 300'000'000.
  other.nanos += nanos;
  check(!__builtin_add_overflow(secs, other.secs, &other.secs) && carry(other), "overflow when adding durations");
  return *this = other;
}

void Instrumentation::merge(const Instrumentation& other) {
  first_tuple += other.first_tuple;
  counter += other.counter;
  ntuples += other.ntuples;
  nloops += other.nloops;
}

void InstrumentRecorder::start_execute() {
  const std::scoped_lock lock(mutex_);
  start_ = Clock::now();
  awaiting_first_block_ = true;
  ++record_.nloops;
}

void InstrumentRecorder::trace_send(uint64_t rows) {
  const std::scoped_lock lock(mutex_);
  // The exchange clears the flag, so later blocks of the same execution add rows only.
  if (std::exchange(awaiting_first_block_, false)) record_.first_tuple += Duration::since(start_);
  record_.ntuples += rows;
}

void InstrumentRecorder::stop_execute() {
  const std::scoped_lock lock(mutex_);
  record_.counter += Duration::since(start_);
}

Instrumentation InstrumentRecorder::record() const {
  const std::scoped_lock lock(mutex_);
  return record_;
}

}  // namespace velmora
