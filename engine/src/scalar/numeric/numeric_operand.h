// The two ways in which the numeric kernels read an operand: as machine integers at one scale, or as Decimals.
#pragma once

#include <optional>
#include <utility>

#include "column/mutable_array.h"
#include "scalar/kernel/operands.h"
#include "typ/decimal/decimal.h"

namespace velmora {

/// Row mode: both operands of a numeric operator, which live as long as the state; nothing if either is NULL.
Result<std::optional<std::pair<Decimal, Decimal>>> eval_numeric_operands(std::span<const Expr> input,
                                                                         const ScalarExecState& state);

/// Any operand that is not a NULL constant, row by row. It borrows from the operand. NULL rows must not be read.
class DecimalRows {
 public:
  explicit DecimalRows(const Operand& operand);

  Decimal operator[](size_t row) const { return constant_ ? *constant_ : Decimal::from_bytes(cells_[row]); }

 private:
  std::optional<Decimal> constant_;
  BinaryArray::View cells_;
};

/// An operand whose row i is an int64_t divided by 10^scale.
class ScaledRows {
 public:
  /// Decodes a column of byte forms. Nothing if some number is NaN or does not fit.
  static std::optional<ScaledRows> of(const Operand& operand);

  int scale() const { return scale_; }

  /// Calls `visitor` with something that can be indexed by row, so that a loop is compiled once for a column and once
  /// for a constant.
  template <class Visitor>
  auto visit(Visitor visitor) const {
    return constant_ ? visitor(*constant_) : visitor(column_.data());
  }

 private:
  struct Repeated {
    int64_t value;
    int64_t operator[](size_t) const { return value; }
  };

  Buffer<int64_t> column_;
  std::optional<Repeated> constant_;
  int scale_ = 0;
};

/// A DECIMAL column of byte forms. `write_row(cells, row)` appends one cell and returns a Status; it is called for the
/// rows that are valid and selected. NULL rows are empty and unselected ones zero.
template <class WriteRow>
Result<Column> build_decimal_column(size_t rows, const Validity& validity, Selection selection, WriteRow write_row) {
  constexpr size_t kUsualCellBytes = 16;
  MutableBinaryArray cells;
  cells.reserve(rows, rows * kUsualCellBytes);
  for (size_t row = 0; row < rows; ++row) {
    if (validity && !(*validity)[row]) {
      cells.push({});
    } else if (selection != nullptr && !(*selection)[row]) {
      cells.push(Decimal().raw());
    } else {
      TRY(write_row(cells, row));
    }
  }
  return Column(ColumnType::DECIMAL, cells.freeze().with_validity(validity));
}

/// The same for rows that `compute(row, scope)` gives as a `Result<Decimal>`.
template <class Compute>
Result<Column> compute_decimal_column(size_t rows, const Validity& validity, Selection selection, Compute compute) {
  Scope scope;
  return build_decimal_column(rows, validity, selection, [&](MutableBinaryArray& cells, size_t row) -> Status {
    scope.reset();
    cells.push(TRY(compute(row, scope)).raw());
    return {};
  });
}

}  // namespace velmora
