// A batch: up to `kMaxBatchRows` rows, copied out of their pages, that the `pread_` functions read.
#pragma once

#include <span>
#include <vector>

#include "cshim/common.h"
#include "cshim/field_readers.h"
#include "host/row_store.h"

namespace velmora::storage {

/// The columns that are read, in table order.
using RowTemplate = std::vector<mysql_row_templ_t>;

/// The columns of the table's read set that records of this layout hold.
RowTemplate build_template(const TABLE& table, const RecordLayout& layout);

class RowBatch {
 public:
  explicit RowBatch(const RowTemplate& row_template);

  static RowBatch& from_handle(uintptr_t ctx) { return *reinterpret_cast<RowBatch*>(ctx); }
  uintptr_t handle() { return reinterpret_cast<uintptr_t>(this); }

  size_t n_rows() const { return n_rows_; }
  void clear() { n_rows_ = 0; }
  /// There must be room. False when the rows could not be stored.
  bool append(std::span<const rec_t* const> recs, std::span<const std::byte> read_ahead = {});

  /// Null for a column that is not in the template.
  const StoredColumn* column(unsigned field_idx) const {
    return field_idx < by_field_.size() ? by_field_[field_idx] : nullptr;
  }
  /// Absent also for a column or row that the batch does not have.
  FieldValue value(unsigned field_idx, size_t row) const;
  field_read_buffer& field_buffer() { return field_buffer_; }

 private:
  std::vector<StoredColumn> columns_;
  std::vector<const StoredColumn*> by_field_;
  size_t n_rows_ = 0;
  field_read_buffer field_buffer_;
};

}  // namespace velmora::storage
