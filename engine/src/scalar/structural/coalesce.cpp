/*
 * Tries the operands in order and keeps the first value that is not NULL. By block, a RowPicker
 * holds the rows still without a value and is asked after each operand whether any remain.
 */
#include "scalar/structural/coalesce.h"

#include "base/panic.h"
#include "scalar/scalar_state.h"
#include "scalar/structural/row_picker.h"

namespace velmora {

ColumnType ScalarCoalesce::typ() const { return checked_at(input_, 0)->typ(); }

Result<std::optional<MatValue>> ScalarCoalesce::eval(const ScalarExecState& state) const {
  for (const Expr& operand : input_) {
    if (std::optional<MatValue> value = TRY(operand->eval(state))) return value;
  }
  return std::nullopt;
}

Result<Column> ScalarCoalesce::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  // Must come before `typ()`, which panics when there is no operand.
  TRY(require_operands(1));
  const size_t rows = TRY(state.tuples());
  const ColumnType type = typ();
  RowPicker picker(type, rows, selection);
  for (const Expr& operand : input_) {
    const Column column = TRY(eval_column(*operand, state, as_selection(picker.pending()), type, rows));
    // Validity may be absent when nothing is NULL, so it is dereferenced only after the count
    // shows a NULL.
    picker.pick(column.null_count() == 0 ? picker.pending() : picker.pending() & *column.validity(), column);
    if (picker.done()) break;
  }
  return std::move(picker).finish();
}

}  // namespace velmora
