/*
 * Prepares the operands of numeric operators: row mode copies both numbers into the state's scope,
 * while block mode reads an evaluated operand either as byte forms or, where its numbers allow it,
 * as 64-bit integers at one scale.
 */
#include "scalar/numeric/numeric_operand.h"

#include "base/panic.h"
#include "scalar/scalar_state.h"

namespace velmora {

Result<std::optional<std::pair<Decimal, Decimal>>> eval_numeric_operands(std::span<const Expr> input,
                                                                         const ScalarExecState& state) {
  const std::optional<MatValue> left = TRY(checked_at(input, 0)->eval(state));
  const std::optional<MatValue> right = TRY(checked_at(input, 1)->eval(state));
  // Tested only after both evaluations, so an error on the right is reported even if the left is
  // NULL.
  if (!left || !right) return std::nullopt;
  // The MatValues end with this function, so the returned Decimals must point to copies in the
  // state's scope.
  const auto keep = [&](const MatValue& value) {
    return Decimal::from_bytes(state.scope().copy(Decimal::from_value(value.as_value()).raw()));
  };
  return std::pair{keep(*left), keep(*right)};
}

DecimalRows::DecimalRows(const Operand& operand) {
  if (operand.is_constant()) {
    constant_ = Decimal::from_value(*operand.value());
  } else {
    cells_ = operand.column().as_binary().view();
  }
}

std::optional<ScaledRows> ScaledRows::of(const Operand& operand) {
  ScaledRows rows;
  if (operand.is_constant()) {
    const std::optional<ScaledDecimal> number = decode_scaled(Decimal::from_value(*operand.value()).raw());
    if (!number) return std::nullopt;
    rows.constant_ = Repeated{number->unscaled};
    rows.scale_ = number->scale;
  } else {
    const std::optional<ScaledDecimalArray> array = operand.column().to_scaled();
    if (!array) return std::nullopt;
    rows.column_ = array->unscaled().buffer();
    rows.scale_ = array->scale();
  }
  return rows;
}

}  // namespace velmora
