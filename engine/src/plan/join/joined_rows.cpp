/*
 * Holds joined rows as two sparse blocks of equal length, and filters and projects them as one.
 * Conditions and target lists are evaluated through slot(), which offers both sides or, without an
 * inner one, the outer alone. Both sides are shrunk by the same bitmap, so row i of one stays
 * beside row i of the other.
 */
#include "plan/join/joined_rows.h"

#include "base/panic.h"

namespace velmora {

SparseDataBlock as_sparse(DataBlock block) {
  // Read while the block still has its columns, since the next line moves them out.
  SparseDataBlock sparse{.tuples = block.num_rows()};
  std::ranges::move(block.columns_mut(), std::back_inserter(sparse.columns));
  return sparse;
}

JoinedRows::JoinedRows(SparseDataBlock outer, std::optional<SparseDataBlock> inner)
    : outer_(std::move(outer)), inner_(std::move(inner)) {
  // A side without columns cannot tell how many rows it stands for.
  if (inner_ && inner_->columns.empty()) inner_->tuples = outer_.tuples;
  check(!inner_ || inner_->tuples == outer_.tuples, "the two sides of joined rows differ in length");
}

JoinedRows JoinedRows::null_extended(SparseDataBlock outer, std::span<const ColumnType> inner_types) {
  SparseDataBlock nulls{.tuples = outer.tuples};
  for (const ColumnType type : inner_types) {
    nulls.columns.emplace_back(Column::from_value(type, std::nullopt, outer.tuples));
  }
  return JoinedRows(std::move(outer), std::move(nulls));
}

Result<Bitmap> JoinedRows::select(const ScalarNode& condition, ScalarParams params) const {
  return select_rows(condition, ScalarExecState(slot(), params));
}

void JoinedRows::shrink(const Bitmap& selection) {
  outer_.shrink(selection);
  if (inner_) inner_->shrink(selection);
}

Status JoinedRows::filter(const Quals& quals, ScalarParams params) {
  // A failing condition returns before shrink, so the rows are then left as they were.
  if (quals) shrink(TRY(select(**quals, params)));
  return {};
}

Result<DataBlock> JoinedRows::project(const TargetList& targets, ScalarParams params) && {
  if (targets) return evaluate_targets(*targets, ScalarExecState(slot(), params));
  // Moves the columns out of this object, which is why project can only be called on an rvalue.
  if (inner_) std::ranges::move(inner_->columns, std::back_inserter(outer_.columns));
  return DataBlock::from_columns(std::move(outer_).into_columns());
}

InputSlot JoinedRows::slot() const {
  if (inner_) return SlotJoinSparseColumns{outer_, *inner_};
  return SlotSparseColumns{outer_};
}

}  // namespace velmora
