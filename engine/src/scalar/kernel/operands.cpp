#include "scalar/kernel/operands.h"

#include <algorithm>

#include "scalar/scalar_state.h"

namespace velmora {
namespace {

bool reads_no_column(const ScalarNode& node, const ScalarExecState& state) {
  if (node.children().empty()) return node.is_constant(state);
  return std::ranges::all_of(node.children(), [&](const Expr& child) { return reads_no_column(*child, state); });
}

/// Whether computing an operand for one row in place of all cannot be told apart. It can if no row is wanted, since the
/// one row may fail, and if the type is not the exact one, which operators accept in a column but not in a value.
bool can_fold(OperandNode operand, const ScalarExecState& state, Selection selection) {
  return reads_no_column(operand.node, state) && operand.node.typ() == operand.type &&
         (selection != nullptr ? selection->set_bits() : state.tuples().value_or(0)) > 0;
}

enum class Shape : uint8_t { ColumnColumn, ColumnValue, ValueColumn };

Shape choose_shape(OperandNode left, OperandNode right, const ScalarExecState& state, Selection selection) {
  if (right.node.is_constant(state)) return Shape::ColumnValue;
  if (left.node.is_constant(state)) return Shape::ValueColumn;
  if (can_fold(right, state, selection)) return Shape::ColumnValue;
  if (can_fold(left, state, selection)) return Shape::ValueColumn;
  return Shape::ColumnColumn;
}

Result<Operand> eval_as_value(const ScalarNode& node, const ScalarExecState& state) {
  if (node.is_constant(state)) return Operand(TRY(node.eval(state)));
  const Column row = TRY(node.vectorized_eval(state.single_row()));
  return Operand(MatValue::from_value(row.value_at(0)));
}

Result<Operand> eval_as_column(const ScalarNode& node, const ScalarExecState& state, Selection selection) {
  Column column = TRY(node.vectorized_eval(state, selection));
  if (selection != nullptr && selection->len() != column.len()) {
    return internal_error("{} gave {} rows for a selection of {}", node.tag(), column.len(), selection->len());
  }
  return Operand(std::move(column));
}

}  // namespace

Validity Operands::validity() const {
  if (left.is_constant()) return right.column().validity();
  if (right.is_constant()) return left.column().validity();
  return combine_validities(left.column().validity(), right.column().validity());
}

Result<Operands> resolve_operands(OperandNode left, OperandNode right, const ScalarExecState& state,
                                  Selection selection) {
  const Shape shape = choose_shape(left, right, state, selection);
  if (shape == Shape::ValueColumn) {
    Operand column = TRY(eval_as_column(right.node, state, selection));
    Operand value = TRY(eval_as_value(left.node, state));
    return Operands{std::move(value), std::move(column)};
  }
  Operand first = TRY(eval_as_column(left.node, state, selection));
  Operand second = TRY(shape == Shape::ColumnValue ? eval_as_value(right.node, state)
                                                   : eval_as_column(right.node, state, selection));
  if (!second.is_constant() && first.column().len() != second.column().len()) {
    return internal_error("the operands have {} and {} rows", first.column().len(), second.column().len());
  }
  return Operands{std::move(first), std::move(second)};
}

}  // namespace velmora
