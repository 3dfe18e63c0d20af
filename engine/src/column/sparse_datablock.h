// A block of which only some columns have been materialised, so that a join's conditions can run before the others
// are gathered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "column/column.h"

namespace velmora {

struct SparseDataBlock {
  /// Panics if there is no such slot.
  const std::optional<Column>& column(size_t index) const;

  /// Keeps the rows that are true and not NULL in a BOOL column of `tuples` rows.
  void shrink(const Column& selection) { shrink(selection.as_boolean().true_rows()); }
  void shrink(const Bitmap& selection);

  /// Panics if a slot is empty.
  std::vector<Column> into_columns() &&;

  std::string debug_string() const;

  /// One slot per column of the full block.
  std::vector<std::optional<Column>> columns;
  /// The row count, which no column can tell when every slot is empty.
  uint64_t tuples = 0;
};

}  // namespace velmora
