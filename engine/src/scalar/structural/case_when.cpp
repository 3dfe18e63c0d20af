/*
 * Walks the condition and result pairs in order. The block form tracks undecided rows in a
 * RowPicker: a condition is evaluated for the pending rows, its TRUE ones leave with the result,
 * and the rest fall through to ELSE or NULL.
 */
#include "scalar/structural/case_when.h"

#include "scalar/scalar_state.h"
#include "scalar/structural/row_picker.h"

namespace velmora {

Result<std::optional<MatValue>> CaseWhenExpr::eval(const ScalarExecState& state) const {
  // With 5 operands `at` is 0 and 2, which leaves operand 4 for ELSE.
  for (size_t at = 0; at + 1 < input_.size(); at += 2) {
    if (TRY(input_[at]->eval(state)) == MatValue::of<ColumnType::BOOL>(true)) return input_[at + 1]->eval(state);
  }
  if (has_else()) return input_.back()->eval(state);
  return std::nullopt;
}

Result<Column> CaseWhenExpr::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  const size_t rows = TRY(state.tuples());
  RowPicker picker(ty_, rows, selection);
  const auto take = [&](const Expr& result, const Bitmap& taken) -> Status {
    picker.pick(taken, TRY(eval_column(*result, state, as_selection(taken), ty_, rows)));
    return {};
  };

  for (size_t at = 0; at + 1 < input_.size(); at += 2) {
    const Column condition =
        TRY(eval_column(*input_[at], state, as_selection(picker.pending()), ColumnType::BOOL, rows));
    // The intersection keeps out rows that an earlier branch took, as `pick` accepts only pending
    // ones.
    TRY(take(input_[at + 1], picker.pending() & condition.as_boolean().true_rows()));
    if (picker.done()) break;
  }
  if (has_else() && !picker.done()) TRY(take(input_.back(), picker.pending()));
  return std::move(picker).finish();
}

}  // namespace velmora
