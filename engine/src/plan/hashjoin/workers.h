// The plans of a hash join's worker tasks.
#pragma once

#include <set>
#include <vector>

#include "json/fields.h"
#include "plan/frame/in_memory.h"
#include "task/plan_node.h"

namespace velmora {

class Collation;
class HybridHashJoin;
class ProbeBarrier;
struct HashJoinState;

/// Files its input in the inner buckets, and sends nothing.
struct HJBuilderWorker final : json::WithFields<HJBuilderWorker, PlanNode> {
  static constexpr std::string_view type_name = "HJBuilderWorker";
  static constexpr auto fields() {
    return std::tuple{field("worker", &HJBuilderWorker::worker),
                      field("hybrid_hashjoin", &HJBuilderWorker::hybrid_hashjoin),
                      field("state", &HJBuilderWorker::state), field("collations", &HJBuilderWorker::collations)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t worker = 0;
  InMemory<HybridHashJoin> hybrid_hashjoin;
  InMemory<const HashJoinState> state;
  InMemory<const std::vector<const Collation*>> collations;  // one for each hash clause, null for none
};

/// Joins its input, and sends the result. It runs once, since that uses up its handle of the barrier.
struct HJProbeWorker final : json::WithFields<HJProbeWorker, PlanNode> {
  static constexpr std::string_view type_name = "HJProbeWorker";
  static constexpr auto fields() {
    return std::tuple{field("worker", &HJProbeWorker::worker), field("state", &HJProbeWorker::state),
                      field("hybrid_hashjoin", &HJProbeWorker::hybrid_hashjoin),
                      field("barrier", &HJProbeWorker::barrier), field("paramset", &HJProbeWorker::paramset)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t worker = 0;
  InMemory<const HashJoinState> state;
  InMemory<HybridHashJoin> hybrid_hashjoin;
  InMemory<ProbeBarrier> barrier;
  std::set<uint32_t> paramset;  // carried, never read
};

}  // namespace velmora
