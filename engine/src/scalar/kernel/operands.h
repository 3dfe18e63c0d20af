// How every operator with two operands gets them in block mode: as two columns, or as a column and one value that
// stands for all rows and is never spread into a column.
#pragma once

#include <optional>
#include <variant>

#include "scalar/scalar.h"

namespace velmora {

/// An evaluated operand. Its type is unchecked: the operator does that as it takes the array or the payload.
class Operand {
 public:
  explicit Operand(Column&& column) : held_(std::move(column)) {}
  explicit Operand(std::optional<MatValue>&& value) : held_(std::move(value)) {}

  bool is_constant() const { return !std::holds_alternative<Column>(held_); }
  bool is_null_constant() const { return is_constant() && !std::get<std::optional<MatValue>>(held_); }

  /// Only if it is not constant.
  const Column& column() const { return std::get<Column>(held_); }
  /// Only if it is constant. Nothing for NULL; bytes are borrowed from the operand.
  std::optional<Value> value() const { return as_value(std::get<std::optional<MatValue>>(held_)); }

 private:
  std::variant<Column, std::optional<MatValue>> held_;
};

/// At least one is a column, and two columns have the same length.
struct Operands {
  template <class Left, class Right>
  Operands(Left&& first, Right&& second) : left(std::forward<Left>(first)), right(std::forward<Right>(second)) {}

  size_t rows() const { return (left.is_constant() ? right : left).column().len(); }
  /// If so, the result is NULL in every row.
  bool has_null_constant() const { return left.is_null_constant() || right.is_null_constant(); }
  /// The rows in which no column is NULL.
  Validity validity() const;

  Operand left;
  Operand right;
};

/// Block mode for a single operand of a kernel that reads the selection, which is checked to be as long as the column.
Result<Column> eval_operand(const ScalarNode& node, const ScalarExecState& state, Selection selection);

/// An operand before evaluation, with the type that the operator takes there.
struct OperandNode {
  const ScalarNode& node;
  ColumnType type;
};

/// Evaluates both operands, the left one first, and stops at the first error. A NULL spares nothing. Of two
/// constants the left one becomes a column. An operand that is computed from constants alone, such as a date minus an
/// interval, becomes a value too, by the rules of block mode.
///
/// `selection` is handed to the operands, and is checked to be as long as the columns.
Result<Operands> resolve_operands(OperandNode left, OperandNode right, const ScalarExecState& state,
                                  Selection selection);

}  // namespace velmora
