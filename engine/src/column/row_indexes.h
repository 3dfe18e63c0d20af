// The ways to name the rows that a gather copies.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "column/bitmap.h"

namespace velmora {

/// Stands for a NULL row in the index list of Column::permute_or_null.
inline constexpr uint32_t kNullRow = UINT32_MAX;

/// Rows of one column, in any order and with repeats. It knows how long a column must be to have them all, so build it
/// once to gather the same rows from several columns.
class RowIndexes {
 public:
  /// Borrows any contiguous list of uint32_t.
  template <class List>
    requires std::convertible_to<const List&, std::span<const uint32_t>>
  RowIndexes(const List& rows) : rows_(rows), bound_(bound_of(rows_)) {}

  /// The set bits of a selection, in order.
  explicit RowIndexes(const Bitmap& selection)
      : owned_(selection.set_indexes()), rows_(owned_.span()), bound_(selection.len()) {}

  size_t size() const { return rows_.size(); }
  std::span<const uint32_t> rows() const { return rows_; }
  /// Every index is below this.
  size_t bound() const { return bound_; }

 private:
  static size_t bound_of(std::span<const uint32_t> rows) {
    uint32_t largest = 0;
    for (const uint32_t row : rows) largest = std::max(largest, row);
    return rows.empty() ? 0 : size_t{largest} + 1;
  }

  Buffer<uint32_t> owned_;
  std::span<const uint32_t> rows_;
  size_t bound_;
};

/// One row of one of several source columns.
struct RowRef {
  uint32_t source = 0;
  uint32_t row = 0;

  friend bool operator==(const RowRef&, const RowRef&) = default;
};

}  // namespace velmora
