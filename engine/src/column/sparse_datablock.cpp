/*
 * Filters the filled slots of a partly materialised block, and turns the block into plain columns
 * once each slot is filled.
 */
#include "column/sparse_datablock.h"

#include "base/panic.h"
#include "column/column_shrink.h"

namespace velmora {

const std::optional<Column>& SparseDataBlock::column(size_t index) const { return checked_at(columns, index); }

void SparseDataBlock::shrink(const Bitmap& selection) {
  const RowFilter filter(selection);
  for (std::optional<Column>& slot : columns) {
    if (slot) filter.shrink(*slot);
  }
  // Set even if no slot is filled, since the count cannot be had from the columns then.
  tuples = selection.set_bits();
}

std::vector<Column> SparseDataBlock::into_columns() && {
  std::vector<Column> present;
  present.reserve(columns.size());
  for (std::optional<Column>& slot : columns) {
    // Each earlier slot was pushed, so the size is this slot's index.
    if (!slot) panic("column {} of a sparse block was not materialised", present.size());
    present.push_back(*std::move(slot));
  }
  return present;
}

std::string SparseDataBlock::debug_string() const {
  return fmt::format("SparseDataBlock {{ columns: {}, tuples: {} }}", json::debug_string(columns), tuples);
}

}  // namespace velmora
