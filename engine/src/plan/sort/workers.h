// The plans of a parallel sort's worker tasks. They send nothing: their results are runs in the state that they share.
#pragma once

#include "plan/frame/in_memory.h"
#include "plan/sort/sort_state.h"
#include "task/plan_node.h"

namespace velmora {

/// Sorts its input into runs of bounded size, spills them, and merges them into one.
struct LocalSort final : json::WithFields<LocalSort, PlanNode> {
  static constexpr std::string_view type_name = "LocalSort";
  static constexpr auto fields() {
    return std::tuple{field("part_id", &LocalSort::part_id), field("state", &LocalSort::state)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t part_id = 0;
  InMemory<SortState> state;
};

/// Merges partitions of one global phase.
struct GlobalSort final : json::WithFields<GlobalSort, PlanNode> {
  static constexpr std::string_view type_name = "GlobalSort";
  static constexpr auto fields() {
    return std::tuple{field("id", &GlobalSort::id), field("state", &GlobalSort::state),
                      field("partitions", &GlobalSort::partitions), field("next", &GlobalSort::next),
                      field("result", &GlobalSort::result)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

  uint64_t id = 0;
  InMemory<SortState> state;
  InMemory<const MergePartitions> partitions;
  InMemory<std::atomic<size_t>> next;
  InMemory<MergeResult> result;
};

}  // namespace velmora
