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

Result<std::optional<MatValue>> fold(const ScalarNode& node, const ScalarExecState& state) {
  return MatValue::from_value(TRY(node.vectorized_eval(state.single_row())).value_at(0));
}

Result<std::optional<MatValue>> eval_as_value(const ScalarNode& node, const ScalarExecState& state) {
  return node.is_constant(state) ? node.eval(state) : fold(node, state);
}

}  // namespace

Result<Column> eval_operand(const ScalarNode& node, const ScalarExecState& state, Selection selection) {
  Column column = TRY(node.vectorized_eval(state, selection));
  if (selection != nullptr && selection->len() != column.len()) {
    return internal_error("{} gave {} rows for a selection of {}", node.tag(), column.len(), selection->len());
  }
  return column;
}

Validity Operands::validity() const {
  if (left.is_constant()) return right.column().validity();
  if (right.is_constant()) return left.column().validity();
  return combine_validities(left.column().validity(), right.column().validity());
}

Result<Operands> resolve_operands(OperandNode left, OperandNode right, const ScalarExecState& state,
                                  Selection selection) {
  // The left operand goes first in every shape, so that of two failures the left one is reported. Results stay where
  // they are until their one move into the pair: TRY would move each column twice more, which shows beside a kernel
  // that takes a hundred nanoseconds for a block.
  const Shape shape = choose_shape(left, right, state, selection);
  const auto eval_column = [&](const ScalarNode& node) {
    Result<Column> column = node.vectorized_eval(state, selection);
    if (column && selection != nullptr && selection->len() != column->len()) {
      return Result<Column>(
          internal_error("an operand has {} rows, but its selection {}", column->len(), selection->len()));
    }
    return column;
  };

  if (shape == Shape::ValueColumn) {
    Result<std::optional<MatValue>> value = eval_as_value(left.node, state);
    if (!value) return fail(value.error());
    Result<Column> column = eval_column(right.node);
    if (!column) return fail(column.error());
    return Result<Operands>(std::in_place, *std::move(value), *std::move(column));
  }

  Result<Column> column = eval_column(left.node);
  if (!column) return fail(column.error());
  if (shape == Shape::ColumnValue) {
    Result<std::optional<MatValue>> value = eval_as_value(right.node, state);
    if (!value) return fail(value.error());
    return Result<Operands>(std::in_place, *std::move(column), *std::move(value));
  }

  Result<Column> other = eval_column(right.node);
  if (!other) return fail(other.error());
  if (column->len() != other->len()) {
    return internal_error("the operands have {} and {} rows", column->len(), other->len());
  }
  return Result<Operands>(std::in_place, *std::move(column), *std::move(other));
}

}  // namespace velmora
