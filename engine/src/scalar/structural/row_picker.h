// Assembles the result of CASE and COALESCE, in which each row comes from one of several operands.
#pragma once

#include <vector>

#include "scalar/scalar.h"

namespace velmora {

class RowPicker {
 public:
  /// At first all the selected rows are pending.
  RowPicker(ColumnType type, size_t rows, Selection selection);

  const Bitmap& pending() const { return pending_; }
  bool done() const { return pending_.set_bits() == 0; }

  /// Takes `rows`, all of which must be pending, from a column of the picker's type and length.
  void pick(Bitmap rows, Column source);

  /// The rows that are still pending come out NULL.
  Column finish() &&;

 private:
  ColumnType type_;
  Bitmap pending_;
  std::vector<Column> sources_;
  std::vector<Bitmap> picked_;  // The rows of each source.
};

}  // namespace velmora
