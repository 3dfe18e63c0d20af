// Reading key ranges in the calling task, a few rows or a block at a time.
#pragma once

#include <vector>

#include "plan/indexscan/scan_ranges.h"
#include "plan/storage/cursor.h"

namespace velmora {

/// The cursor's next read covers this range.
void set_scan_range(IndexCursor& cursor, const OneScanRange& range);

/// Collects the rows of successive reads in one buffer until they are taken. Borrows the cursor and the session.
class RangeReader {
 public:
  RangeReader(IndexCursor& cursor, const ReadFields& fields, const Session& session);

  /// Abandons the ranges being read, and goes on to the whole index, or to what the caller makes of the list. The
  /// buffer stays.
  ScanRanges& restart() {
    is_in_range_ = false;
    ranges_.reset();
    return ranges_;
  }

  /// Buffers the next rows, at most `max_rows` and all of one range, and gives how many: 0 after the last range. Fails
  /// with TaskCancel once the session is cancelled.
  Result<size_t> read(size_t max_rows);

  /// Buffers the rows of the range that the cursor was last set to, at most `max_rows`, and gives whether they are all
  /// of them. Fails with TaskCancel once the session is cancelled.
  Result<bool> read_range(size_t max_rows);

  /// Whether `read` has given the rows of every range, as far as it can tell: a read that filled its rows may have
  /// left none.
  bool is_done() const { return !is_in_range_ && ranges_.is_at_last(); }

  /// Empties the buffer.
  DataBlock take_block();

 private:
  IndexCursor& cursor_;
  const Session& session_;
  ScanRanges ranges_;
  bool is_in_range_ = false;
  std::vector<MutableColumn> buffer_;
};

}  // namespace velmora
