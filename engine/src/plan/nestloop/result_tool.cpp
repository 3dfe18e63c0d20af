/*
 * Turns candidate pairs of outer and inner rows into the join's output blocks. Pairs first pass
 * the join condition; inner and left joins cache the survivors, while semi and anti joins only
 * report which outer rows matched. The finish calls then add outer rows whose fate depends on
 * whether a match was seen. Both paths share one cache, which is filtered, projected and sent when
 * it overflows, so a last flush must follow the final row.
 */
#include "plan/nestloop/result_tool.h"

#include "plan/join/joined_rows.h"
#include "scalar/variable.h"

namespace velmora {
namespace {

constexpr size_t kMaxCachedRows = 1024;

/// These rows of the outer columns that the condition reads.
SparseDataBlock gather_outer(const ScalarNode& condition, const DataBlock& outer, const RowIndexes& rows) {
  SparseDataBlock gathered{.tuples = rows.size()};
  gathered.columns.resize(outer.num_columns());
  std::set<uint64_t> attrnos;
  scalar_tree_walk(condition, true, attrnos);
  for (size_t index = 0; index < outer.num_columns(); ++index) {
    // Attribute numbers count from one, so column 0 is gathered when the set holds 1. Columns that
    // the condition does not read stay empty and cost no copy.
    if (attrnos.contains(index + 1)) gathered.columns[index] = outer.column(index).permute(rows);
  }
  return gathered;
}

}  // namespace

void CandidatePairs::shrink(const Bitmap& selection) {
  if (selection.unset_bits() == 0) return;
  inner.shrink(selection);
  size_t kept = 0;
  // The inner block was shrunk by the same selection, so row k still belongs to entry k: of {4, 4,
  // 7}, selecting rows 0 and 2 leaves {4, 7}.
  selection.for_each_set([&](size_t row) { outer_index[kept++] = outer_index[row]; });
  outer_index.resize(kept);
}

NlJoinResultTool::NlJoinResultTool(const NLJoinInfo& info, std::vector<ColumnType> inner_types,
                                   const PlanExecuteContext& ctx)
    : info_(info), inner_types_(std::move(inner_types)), ctx_(ctx), params_(scalar_params(ctx.params)) {}

Async<Result<std::vector<uint32_t>>> NlJoinResultTool::check_and_cache(const DataBlock& outer, CandidatePairs pairs) {
  check(info_.jointype <= LEFT_JOIN, "assertion failed: self.join_type == INNER_JOIN || self.join_type == LEFT_JOIN");
  CO_TRY(apply_join_clauses(outer, pairs));
  // An outer row is repeated for each of its pairs, so {0, 0, 2} yields three rows that line up
  // with the inner block. The indexes are returned afterwards and must not be moved here.
  if (!pairs.empty()) CO_TRY(co_await cache(outer.permute(pairs.outer_index), std::move(pairs.inner)));
  co_return std::move(pairs.outer_index);
}

Result<std::vector<uint32_t>> NlJoinResultTool::check_semi_anti(const DataBlock& outer, CandidatePairs pairs) const {
  if (!pairs.empty()) check_is_semi_or_anti();
  TRY(apply_join_clauses(outer, pairs));
  return std::move(pairs.outer_index);
}

Result<bool> NlJoinResultTool::probe_semi_anti(size_t outer_row, const DataBlock& outer, const DataBlock& inner) const {
  check_is_semi_or_anti();
  if (!info_.join_clauses || inner.num_rows() == 0) return inner.num_rows() != 0;
  const ScalarExecState state(SlotSemiAntiColumns{outer, outer_row, inner}, params_);
  return TRY(select_rows(**info_.join_clauses, state)).set_bits() != 0;
}

Async<Status> NlJoinResultTool::finish_inner_scan(size_t outer_row, const DataBlock& outer, bool matched) {
  if (!outputs_outer_row(matched)) co_return {};
  co_return co_await cache_outer_rows(outer.permute(std::array{static_cast<uint32_t>(outer_row)}));
}

Async<Status> NlJoinResultTool::finish_inner_scans(DataBlock outer, const Bitmap& matched) {
  if (!outputs_outer_row(true) && !outputs_outer_row(false)) co_return {};
  // Only a semi join outputs matched rows; whichever other type gets this far outputs the
  // unmatched ones.
  outer.shrink(outputs_outer_row(true) ? matched : ~matched);
  co_return co_await cache_outer_rows(std::move(outer));
}

Async<Status> NlJoinResultTool::flush() {
  if (std::exchange(cached_rows_, 0) == 0) co_return {};
  DataBlock outer = DataBlock::concatenate(std::exchange(outer_cache_, {}));
  DataBlock inner = DataBlock::concatenate(std::exchange(inner_cache_, {}));
  JoinedRows rows =
      is_semi_or_anti(info_.jointype) ? JoinedRows(std::move(outer)) : JoinedRows(std::move(outer), std::move(inner));
  // These quals run after the NULL-extended rows of a left join have been added, so they can drop
  // such a row, whereas the join condition only decides whether it arises.
  CO_TRY(rows.filter(info_.other_clauses, params_));
  co_return co_await ctx_.send(CO_TRY(std::move(rows).project(info_.target_list, params_)));
}

Status NlJoinResultTool::apply_join_clauses(const DataBlock& outer, CandidatePairs& pairs) const {
  if (!info_.join_clauses || pairs.empty()) return {};
  const ScalarNode& condition = **info_.join_clauses;
  const JoinedRows rows(gather_outer(condition, outer, pairs.outer_index), as_sparse(pairs.inner));
  pairs.shrink(TRY(rows.select(condition, params_)));
  return {};
}

void NlJoinResultTool::check_is_semi_or_anti() const {
  check(is_semi_or_anti(info_.jointype),
        "assertion failed: self.join_type == SEMI_JOIN || self.join_type == ANTI_JOIN");
}

bool NlJoinResultTool::outputs_outer_row(bool matched) const {
  return matched ? info_.jointype == SEMI_JOIN : keeps_unmatched(info_.jointype);
}

Async<Status> NlJoinResultTool::cache_outer_rows(DataBlock outer) {
  DataBlock nulls;
  if (info_.jointype == LEFT_JOIN) nulls = DataBlock::from_columns(null_columns(inner_types_, outer));
  return cache(std::move(outer), std::move(nulls));
}

Async<Status> NlJoinResultTool::cache(DataBlock outer, DataBlock inner) {
  if (outer.num_rows() == 0) co_return {};
  cached_rows_ += outer.num_rows();
  outer_cache_.push_back(std::move(outer));
  inner_cache_.push_back(std::move(inner));
  // With 1000 rows cached, 24 more make 1024 and stay, while 25 more cause a flush of all 1025.
  if (cached_rows_ <= kMaxCachedRows) co_return {};
  co_return co_await flush();
}

}  // namespace velmora
