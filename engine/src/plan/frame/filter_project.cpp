/*
 * Filters a block by a predicate and computes target expressions over the rows that are left. When
 * a filter drops rows and there are targets, the unread columns are discarded before the rest are
 * shrunk; otherwise the whole block is shrunk and then projected.
 */
#include "plan/frame/filter_project.h"

#include "base/panic.h"
#include "scalar/variable.h"

namespace velmora {
namespace {

/// Filters only the columns that the targets read; those that only the filter needed are never copied.
Result<DataBlock> project_selected(DataBlock block, const Bitmap& selected, const ExprList& targets,
                                   ScalarParams params) {
  // Must be computed before the block is moved from below, as must the row count.
  const std::vector<bool> is_read = columns_read(targets, block.num_columns());
  SparseDataBlock rows{.tuples = block.num_rows()};
  for (Column& column : std::move(block).into_columns()) {
    // The size before the push is the index of this column. Unread columns leave an empty slot, so
    // the targets' column numbers stay valid: if they read 0 and 2 of three, slot 1 is empty.
    rows.columns.push_back(is_read[rows.columns.size()] ? std::optional(std::move(column)) : std::nullopt);
  }
  rows.shrink(selected);
  return evaluate_targets(targets, ScalarExecState(SlotSparseColumns{rows}, params));
}

}  // namespace

Result<Bitmap> select_rows(const ScalarNode& predicate, const ScalarExecState& state) {
  Bitmap selected = TRY(predicate.vectorized_eval(state)).as_boolean().true_rows();
  check(selected.len() == TRY(state.tuples()), "a filter gave {} rows for another number", selected.len());
  return selected;
}

Result<DataBlock> evaluate_targets(const ExprList& targets, const ScalarExecState& state) {
  std::vector<Column> columns;
  columns.reserve(targets.size());
  for (const Expr& target : targets) {
    columns.push_back(TRY(target->vectorized_eval(state)));
    // Every column is measured against the first, so a mismatch is found before a block is made of
    // them.
    if (columns.back().len() != columns.front().len()) {
      return internal_error("columns of a block must have the same length");
    }
  }
  return DataBlock::from_columns(std::move(columns));
}

Result<DataBlock> project(DataBlock block, const TargetList& targets, ScalarParams params) {
  if (!targets) return block;
  return evaluate_targets(*targets, ScalarExecState(SlotColumns{block}, params));
}

Result<DataBlock> filter_and_project(DataBlock block, const Quals& quals, const TargetList& targets,
                                     ScalarParams params) {
  if (quals) {
    const Bitmap selected = TRY(select_rows(**quals, ScalarExecState(SlotColumns{block}, params)));
    // If every row passed there is nothing to drop, and the plain path below does.
    if (targets && selected.unset_bits() != 0) return project_selected(std::move(block), selected, *targets, params);
    block.shrink(selected);
  }
  return project(std::move(block), targets, params);
}

}  // namespace velmora
