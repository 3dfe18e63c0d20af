// What a task did, for queries that ask for it: executions, rows sent and time taken.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "json/fields.h"
#include "json/map_codec.h"
#include "runtime/timer_queue.h"

namespace velmora {

struct Duration {
  static constexpr std::string_view type_name = "Duration";
  static constexpr auto fields() {
    return std::tuple{field("secs", &Duration::secs), field("nanos", &Duration::nanos)};
  }
  Status after_read();

  static Duration since(Clock::time_point start);
  /// Panics if the seconds overflow.
  Duration& operator+=(Duration other);

  uint64_t secs = 0;
  uint32_t nanos = 0;  // below one second
};

struct Instrumentation {
  static constexpr std::string_view type_name = "Instrumentation";
  static constexpr auto fields() {
    return std::tuple{field("first_tuple", &Instrumentation::first_tuple), field("counter", &Instrumentation::counter),
                      field("ntuples", &Instrumentation::ntuples), field("nloops", &Instrumentation::nloops)};
  }

  void merge(const Instrumentation& other);

  Duration first_tuple;  // from the start of an execution to its first block, summed over executions
  Duration counter;      // the executions' run time
  uint64_t ntuples = 0;
  uint64_t nloops = 0;
};

/// Records by the "task_id" of their plan.
using InstrumentationMap = std::map<uint64_t, Instrumentation>;

/// Keeps the record of one running task. Thread-safe, since a node's workers send blocks side by side.
class InstrumentRecorder {
 public:
  void start_execute();
  void trace_send(uint64_t rows);
  void stop_execute();

  Instrumentation record() const;

 private:
  mutable std::mutex mutex_;
  Instrumentation record_;
  Clock::time_point start_;
  bool awaiting_first_block_ = true;
};

}  // namespace velmora
