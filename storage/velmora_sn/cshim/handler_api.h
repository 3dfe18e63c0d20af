// The cursor over key ranges of one index. It walks a range through the host's handler, or hands it to the parallel
// reader.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cshim/row_batch.h"
#include "cshim/table_cursor.h"

namespace velmora::storage {

/// The table's session must be current whenever the cursor moves.
class IndexCursor : public TableCursor {
 public:
  /// Null when the table has no such key.
  static std::unique_ptr<IndexCursor> open(TABLE& table, const char* idx_name, bool index_only,
                                           uint32_t snapshot_donor);
  ~IndexCursor();

  size_t set_readset(std::span<const uint32_t> fields);

  // These two give false when a row is now current, and true at the end of the range or on an error.
  bool set_read_range(const field_arg* begin, const field_arg* end, bool closed_begin, bool closed_end, bool reverse);
  bool advance();

  /// Up to `max_rows` further rows, beginning with the current one if `from_current`. Null on an error.
  RowBatch* advance_batch(size_t max_rows, bool from_current);
  /// The code of the error that ended the range, or 0.
  int last_error() const { return last_error_; }
  /// Reads what is left of the range: all of it, or the rows after those that `advance_batch` has moved past. True on
  /// success.
  bool advance_parallel(size_t n_threads, Parallel_load_func load_cb, void* argument);

  /// Of the current row; absent also for a column that the table does not have.
  FieldValue value(unsigned field_idx) const;
  field_read_buffer& field_buffer() { return buffer_; }

  ColumnNames cursor_output_col_names_names() const;
  ColumnNames get_key_col_names() const { return CommonApi::get_index_field_names(*key_); }
  unsigned get_key_user_cols() const { return CommonApi::get_index_user_defined_parts(*key_); }
  /// Counted from 1; 0 when there is no such column.
  uint32_t get_col_fieldnr(const char* name) const;

 private:
  enum Side : uint8_t { kBegin, kEnd };

  IndexCursor(TABLE& table, const char* idx_name, bool index_only, uint32_t snapshot_donor);

  /// Sets `from_` or `end_`. False when the bound leaves no row in range.
  bool set_bound(Side side, const field_arg* arg, bool closed);
  /// Builds the image of a bound as far as the key's columns can hold it, and adjusts `closed` so that the bound still
  /// admits the same rows. False when it admits none.
  bool create_key(Side side, const field_arg& arg, bool& closed);
  int read_first();
  int read_next(Row* row);
  /// Turns a row below the begin bound of a reverse range into the end of the range.
  int check_begin(int code) const;
  /// True unless the code is that of a row.
  bool is_end(int code);

  const KEY* key_;
  bool index_only_;

  std::array<key_range, 2> rangebuf_;
  std::array<std::string, 2> images_;
  const key_range* from_ = nullptr;
  const key_range* end_ = nullptr;
  bool equal_range_ = false;
  bool reverse_ = false;
  /// The bounds admit no value of the key's columns, so the handler was not asked.
  bool empty_range_ = false;
  /// False before the first range and after the end of each.
  bool positioned_ = false;
  /// `advance_batch` has moved past rows of this range, the last of which is the handler's current row.
  bool moved_past_ = false;
  /// A copy of the last row moved past, where a parallel read of the rest of the range begins.
  std::string resume_record_;
  int last_error_ = 0;

  field_read_buffer buffer_;
  std::optional<RowBatch> batch_;
  std::vector<const rec_t*> pending_;
};

}  // namespace velmora::storage
