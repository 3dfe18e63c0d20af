/*
 * Reads key ranges through one cursor into a buffer that gathers rows until take_block. While read
 * steps through the list of ranges itself, read_range leaves that to its caller, who sets the
 * cursor first.
 */
#include "plan/indexscan/range_reader.h"

#include "task/session.h"

namespace velmora {

void set_scan_range(IndexCursor& cursor, const OneScanRange& range) {
  cursor.reset_position();
  if (!range.start_key.empty()) cursor.move_to(range.start_key, range.start_inclusive);
  if (!range.end_key.empty()) cursor.set_end_quals(range.end_key, range.end_inclusive);
}

RangeReader::RangeReader(IndexCursor& cursor, const ReadFields& fields, const Session& session)
    : cursor_(cursor), session_(session) {
  buffer_.reserve(fields.size());
  for (const auto& [name, type] : fields) buffer_.emplace_back(type);
}

Result<size_t> RangeReader::read(size_t max_rows) {
  size_t rows = 0;
  // An empty range must not pass for the end of the list, so the next one is tried.
  while (rows == 0) {
    if (!is_in_range_) {
      const OneScanRange* range = ranges_.next();
      if (range == nullptr) break;
      set_scan_range(cursor_, *range);
    }
    TRY(session_.check_canceled());
    rows = TRY(cursor_.read_block(buffer_, max_rows));
    // A full read may have left rows: with a max_rows of 64, 64 rows keep the range open and 63
    // end it.
    is_in_range_ = rows == max_rows;
  }
  return rows;
}

Result<bool> RangeReader::read_range(size_t max_rows) {
  TRY(session_.check_canceled());
  return TRY(cursor_.read_block(buffer_, max_rows)) < max_rows;
}

DataBlock RangeReader::take_block() {
  std::vector<Column> columns(buffer_.size());
  std::ranges::transform(buffer_, columns.begin(), &MutableColumn::task_as_column);
  return DataBlock::from_columns(std::move(columns));
}

}  // namespace velmora
