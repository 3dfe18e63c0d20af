// The aggregation nodes. All of them run HashAggWorker; they differ in how many workers there are and how rows reach
// them. Whether raw rows or partial states come in and go out is decided by the state's stage, not by the node.
#pragma once

#include "plan/aggregate/agg_state.h"
#include "task/block_stream.h"
#include "task/plan_node.h"

namespace velmora {

template <class Node>
struct AggregationNode : json::WithFields<Node, PlanNode> {
  static constexpr auto fields() { return std::tuple{field("state", &AggregationNode::state)}; }

  std::shared_ptr<const AggState> state;
};

/// Aggregates the input that its starter feeds it, and sends nothing unless that input ends well.
struct HashAggWorker final : AggregationNode<HashAggWorker> {
  static constexpr std::string_view type_name = "HashAggWorker";

  Async<Status> execute(PlanExecuteContext& ctx) const override;
  static Async<Status> execute_body(std::shared_ptr<const AggState> state, BlockStream input, PlanExecuteContext& ctx);
};

/// Aggregates its child's output in its own task.
struct SimpleHashAggregation final : AggregationNode<SimpleHashAggregation> {
  static constexpr std::string_view type_name = "SimpleHashAggregation";

  Async<Status> execute(PlanExecuteContext& ctx) const override;
};

/// The same, as the second of two stages.
struct FinalHashAggregation final : AggregationNode<FinalHashAggregation> {
  static constexpr std::string_view type_name = "FinalHashAggregation";

  Async<Status> execute(PlanExecuteContext& ctx) const override;
};

/// Deals its child's blocks out to workers, so one group may get a partial state from each of them.
struct PartialHashAggregation final : AggregationNode<PartialHashAggregation> {
  static constexpr std::string_view type_name = "PartialHashAggregation";

  Async<Status> execute(PlanExecuteContext& ctx) const override;
};

/// Shuffles rows to workers by group key, so each group is finished by one of them. Reads the input of its START if
/// there is one, and otherwise its child.
struct PartitionedHashAggregation final : AggregationNode<PartitionedHashAggregation> {
  static constexpr std::string_view type_name = "PartitionedHashAggregation";
  static constexpr auto fields() {
    return std::tuple{field("state", &PartitionedHashAggregation::state),
                      field("input_layout", &PartitionedHashAggregation::input_layout)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  std::vector<ColumnType> input_layout;
};

/// For more groups than fit in memory: scatters the rows over spilled buckets by group key, and then runs a partitioned
/// aggregation over one bucket after the other.
struct HugePartitionedHashAggregation final : AggregationNode<HugePartitionedHashAggregation> {
  static constexpr std::string_view type_name = "HugePartitionedHashAggregation";
  static constexpr auto fields() {
    return std::tuple{field("state", &HugePartitionedHashAggregation::state),
                      field("nbuckets", &HugePartitionedHashAggregation::nbuckets),
                      field("work_mem", &HugePartitionedHashAggregation::work_mem)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t nbuckets = 0;  // to start with
  uint64_t work_mem = 0;  // the bytes of one bucket, beyond which their number grows
};

}  // namespace velmora
