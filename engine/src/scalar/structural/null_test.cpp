/*
 * Both forms evaluate the sole operand, look only at whether it is NULL, and answer with a BOOL
 * that is never NULL itself.
 */
#include "scalar/structural/null_test.h"

namespace velmora {

Result<std::optional<MatValue>> ScalarNullTest::eval(const ScalarExecState& state) const {
  TRY(require_operands(1));
  const bool is_null = !TRY(input_[0]->eval(state));
  return MatValue::of<ColumnType::BOOL>(is_null == test_isnull_);
}

Result<Column> ScalarNullTest::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  TRY(require_operands(1));
  const Column operand = TRY(input_[0]->vectorized_eval(state, selection));
  const Validity& valid = operand.validity();
  // Absent validity means that no row is NULL, so IS NULL is FALSE and IS NOT NULL is TRUE
  // throughout.
  if (!valid) return Column(ColumnType::BOOL, BooleanArray(Bitmap::filled(operand.len(), !test_isnull_)));
  return Column(ColumnType::BOOL, BooleanArray(test_isnull_ ? ~*valid : *valid));
}

}  // namespace velmora
