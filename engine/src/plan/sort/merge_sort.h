// MergeSort: the rows of its child in sort order. The sort is not stable.
//
// If the execution's bound fits "work_mem_bytes", exactly that many rows are kept in memory (top-N). Otherwise workers
// sort their shares of the input into one spilled run each, and phases of pairwise merges, each cut into partitions for
// all workers, leave a single run. There a bound only lets rows be dropped: more may follow it, with gaps.
#pragma once

#include <memory>

#include "plan/sort/sort.h"
#include "task/plan_node.h"

namespace velmora {

class MergeSort final : public json::WithFields<MergeSort, PlanNode> {
 public:
  static constexpr std::string_view type_name = "MergeSort";
  static constexpr auto fields() {
    return std::tuple{field("sort", &MergeSort::sort_), field("work_mem_bytes", &MergeSort::work_mem_bytes_),
                      field("target_list", &MergeSort::target_list_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  /// The column types of the blocks to sort.
  std::vector<ColumnType> input_types(const Task& task) const;
  bool fits_in_memory(uint64_t rows, const Task& task) const;
  Async<Status> perform_inmem_topn(uint64_t limit, PlanExecuteContext& ctx) const;
  Async<Status> perform_parallel_sort(uint64_t limit, PlanExecuteContext& ctx) const;
  Async<Status> send(DataBlock block, const PlanExecuteContext& ctx) const;

  std::shared_ptr<const Sort> sort_;
  uint64_t work_mem_bytes_ = 0;
  TargetList target_list_;
};

}  // namespace velmora
