// The plans of a hash join's worker tasks.
#pragma once

#include "json/fields.h"
#include "plan/frame/in_memory.h"
#include "task/plan_node.h"

namespace velmora {

class HybridHashJoin;
class ProbeBarrier;
struct HashJoinState;

/// Files its input in the inner buckets, and sends nothing.
struct HJBuilderWorker final : json::WithFields<HJBuilderWorker, PlanNode> {
  static constexpr std::string_view type_name = "HJBuilderWorker";
  static constexpr auto fields() {
    return std::tuple{field("worker", &HJBuilderWorker::worker),
                      field("hybrid_hashjoin", &HJBuilderWorker::hybrid_hashjoin)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t worker = 0;
  InMemory<HybridHashJoin> hybrid_hashjoin;
};

/// Joins its input, and sends the result. It runs once, since that uses up its handle of the barrier.
struct HJProbeWorker final : json::WithFields<HJProbeWorker, PlanNode> {
  static constexpr std::string_view type_name = "HJProbeWorker";
  static constexpr auto fields() {
    return std::tuple{field("worker", &HJProbeWorker::worker), field("state", &HJProbeWorker::state),
                      field("hybrid_hashjoin", &HJProbeWorker::hybrid_hashjoin),
                      field("barrier", &HJProbeWorker::barrier)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t worker = 0;
  InMemory<const HashJoinState> state;
  InMemory<HybridHashJoin> hybrid_hashjoin;
  InMemory<ProbeBarrier> barrier;
};

}  // namespace velmora
