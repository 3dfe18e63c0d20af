// The cursor that reads a whole table, through its clustered index and only in parallel.
#pragma once

#include <memory>

#include "cshim/table_cursor.h"

namespace velmora::storage {

class SeqScanCursor : public TableCursor {
 public:
  static std::unique_ptr<SeqScanCursor> open(TABLE& table, uint32_t snapshot_donor) {
    return std::unique_ptr<SeqScanCursor>(new SeqScanCursor(table, snapshot_donor));
  }

  /// True on success.
  bool advance_parallel(size_t n_threads, Parallel_load_func load_cb, void* argument) const {
    // The clustered index holds every column, so the read is index-only.
    return read_in_parallel(pkey_, true, nullptr, nullptr, n_threads, load_cb, argument);
  }

  ColumnNames get_col_names() const { return CommonApi::get_table_field_names(table_); }

 private:
  SeqScanCursor(TABLE& table, uint32_t snapshot_donor) : TableCursor(table, snapshot_donor) {}

  /// Null for a table without a primary key.
  const KEY* pkey_ = find_key("primary");
};

}  // namespace velmora::storage
