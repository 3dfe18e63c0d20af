// The row filter, for use on any number of columns with one selection.
#pragma once

#include <optional>

#include "column/column.h"

namespace velmora {

/// Turns a selection into row indexes once, and not at all if it keeps every row.
class RowFilter {
 public:
  explicit RowFilter(const Bitmap& selection);

  /// Keeps the selected rows, in order. Panics unless the column is as long as the selection.
  void shrink(Column& column) const;

 private:
  size_t length_;
  std::optional<RowIndexes> kept_;  // Absent if every row is kept.
};

}  // namespace velmora
