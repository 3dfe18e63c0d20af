// From the outer and inner rows that a nested loop brings together to its output: the join condition, the rows that
// each join type adds, and the remaining quals and the target list, which run over about a thousand rows or more.
#pragma once

#include <vector>

#include "plan/nestloop/nl_join_batch.h"
#include "task/context.h"

namespace velmora {

/// Pairs that may join: row k of `inner` beside row `outer_index[k]` of an outer block.
struct CandidatePairs {
  bool empty() const { return outer_index.empty(); }
  void shrink(const Bitmap& selection);

  std::vector<uint32_t> outer_index;
  DataBlock inner;
};

/// Serves one execution, whose context and join description it borrows. Rows that were not flushed die with it.
class NlJoinResultTool {
 public:
  /// `inner_types` are those of the NULLs beside the unmatched rows of a left join.
  NlJoinResultTool(const NLJoinInfo& info, std::vector<ColumnType> inner_types, const PlanExecuteContext& ctx);

  // These give the outer rows of the pairs that pass the join condition.

  /// For inner and left joins. Caches those pairs.
  Async<Result<std::vector<uint32_t>>> check_and_cache(const DataBlock& outer, CandidatePairs pairs);
  /// For semi and anti joins.
  Result<std::vector<uint32_t>> check_semi_anti(const DataBlock& outer, CandidatePairs pairs) const;

  /// For semi and anti joins: whether one outer row joins any of the inner rows.
  Result<bool> probe_semi_anti(size_t outer_row, const DataBlock& outer, const DataBlock& inner) const;

  /// Caches what the join type outputs for an outer row once its inner rows have been seen.
  Async<Status> finish_inner_scan(size_t outer_row, const DataBlock& outer, bool matched);
  /// The same for all rows of the block.
  Async<Status> finish_inner_scans(DataBlock outer, const Bitmap& matched);

  /// Sends the cached rows, if there are any, as one block, even if the quals leave nothing of it.
  Async<Status> flush();

 private:
  Status apply_join_clauses(const DataBlock& outer, CandidatePairs& pairs) const;
  void check_is_semi_or_anti() const;
  bool outputs_outer_row(bool matched) const;
  Async<Status> cache_outer_rows(DataBlock outer);
  /// `inner` has no columns for a semi or anti join.
  Async<Status> cache(DataBlock outer, DataBlock inner);

  const NLJoinInfo& info_;
  const std::vector<ColumnType> inner_types_;
  const PlanExecuteContext& ctx_;
  const ScalarParams params_;

  // Kept in pieces, so that a block that fills the cache by itself is never copied.
  std::vector<DataBlock> outer_cache_;
  std::vector<DataBlock> inner_cache_;
  size_t cached_rows_ = 0;
};

}  // namespace velmora
