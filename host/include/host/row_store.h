// Copying the wanted columns of many records out of their pages.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/record.h"

namespace velmora::host {

/// One column that is read: where it lies in the records.
using mysql_row_templ_t = RecordField;

/// One column of a buffer of rows. The values of a column lie side by side, because that is how they are read: both
/// filling and reading then decide on the type once for many rows.
class StoredColumn {
 public:
  StoredColumn(const mysql_row_templ_t& source, size_t max_rows);

  const ColumnDef& column() const { return *source_.column; }
  unsigned col_no() const { return source_.col_no; }

  /// One byte per row, not 0 for NULL; null when no row is NULL.
  const uint8_t* nulls() const { return has_nulls_ ? nulls_.get() : nullptr; }
  /// The stored values of a column of fixed width. Those of NULL rows are zeros.
  const char* values() const { return values_.get(); }
  /// For strings: where each row starts in `blob_heap`, and where the last one ends.
  const int32_t* offsets() const { return offsets_.get(); }
  const char* blob_heap() const { return blob_heap_.get(); }

  dfield_t value(size_t row) const;

  /// Fills the rows from `first_row` on, discarding any that were there. False when the strings outgrow 2 GiB.
  bool store(std::span<const rec_t* const> recs, size_t first_row);

 private:
  void store_nulls(std::span<const rec_t* const> recs, size_t first_row);
  template <size_t kShort>
  bool store_strings(std::span<const rec_t* const> recs, size_t first_row);
  /// Makes sure of `room` bytes after the first `used`.
  bool grow_blob_heap(size_t used, size_t room);

  mysql_row_templ_t source_;
  bool has_nulls_ = false;
  std::unique_ptr<uint8_t[]> nulls_;
  std::unique_ptr<char[]> values_;
  std::unique_ptr<int32_t[]> offsets_;
  std::unique_ptr<char[]> blob_heap_;
  size_t blob_capacity_ = 0;
};

/// `StoredColumn::store` for every column of a template. `read_ahead`, which the caller is going to need next, is
/// brought into the cache meanwhile.
bool row_sel_store_mysql_rec_with_template(std::span<StoredColumn> columns, std::span<const rec_t* const> recs,
                                           size_t first_row, std::span<const std::byte> read_ahead);

}  // namespace velmora::host
