// Reading an index row by row, under the read view of the session's transaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/btree.h"
#include "host/key.h"

namespace velmora::host {

struct TABLE;
class ReadView;

inline constexpr int HA_ERR_KEY_NOT_FOUND = 120;
inline constexpr int HA_ERR_WRONG_COMMAND = 131;
inline constexpr int HA_ERR_END_OF_FILE = 137;
inline constexpr int HA_ERR_TO_BIG_ROW = 139;

/// A read gives 0 when it made a row current. Any other code is repeated until the handler is positioned again.
///
/// No latch is held between calls: rows are copied ahead, a few at first and more as the scan goes on. A scan keeps
/// the direction of its positioning, and the key images of the positioning must stay unchanged while it lasts.
///
/// A read that takes a `row` fills its fields, unless it is null. Their strings are valid until the next read.
class handler {
 public:
  explicit handler(TABLE& table) : table_(table) {}

  void ha_index_init(const KEY& key);
  void ha_index_end();
  /// How many rows may be copied ahead.
  void set_record_buffer(size_t rows) { max_quota_ = rows; }

  /// Starts a scan at the key, in the direction of its flag. HA_READ_KEY_EXACT stops after the last match.
  int ha_index_read_map(Row* row, const key_range& key);
  int ha_index_last(Row* row);
  /// Either bound may be null. The end is inclusive when its flag is HA_READ_KEY_OR_PREV.
  int ha_read_range_first(Row* row, const key_range* start, const key_range* end);

  int ha_read_range_next(Row* row) { return next(row, Direction::kForward); }
  int ha_index_next_same(Row* row) { return next(row, Direction::kForward); }
  int ha_index_prev(Row* row) { return next(row, Direction::kBackward); }

  /// The record of the current row. It and those before it stay valid until a read finds nothing buffered.
  const rec_t* current_record() const { return &buffer_[offsets_[next_ - 1]]; }
  bool has_buffered_rows() const { return next_ < offsets_.size(); }
  /// The layout of `current_record`.
  const RecordLayout& record_layout() const;

 private:
  enum class Direction : uint8_t { kForward, kBackward };

  void set_end(const key_range* end, bool inclusive);
  int position(Row* row, const key_range* start, int code_if_none);
  int next(Row* row, Direction direction);
  void refill();
  /// Empties the buffer; false when the scan has failed.
  bool begin_fill();
  void fill_forward(PageCursor cursor);
  void fill_backward(PageCursor cursor);
  void buffer_if_visible(PageCursor cursor);
  void buffer(const rec_t* rec);
  void store(Row& row) const;

  TABLE& table_;
  const KEY* active_key_ = nullptr;
  const dict_index_t* index_ = nullptr;
  /// Null when the latest versions are read.
  const ReadView* view_ = nullptr;

  Direction direction_ = Direction::kForward;
  /// Without fields when the scan has no end.
  dtuple_t end_;
  bool end_inclusive_ = true;
  /// What to report once the buffer is used up; 0 when the scan goes on after `position_`.
  int final_code_ = HA_ERR_END_OF_FILE;
  btr_pcur_t position_;
  /// Consecutive lookups often hit the same leaf.
  const Page* last_leaf_ = nullptr;
  const Page* last_clustered_leaf_ = nullptr;

  std::vector<char> buffer_;
  size_t buffer_used_ = 0;
  std::vector<size_t> offsets_;
  size_t next_ = 0;
  size_t quota_ = 1;
  size_t max_quota_ = 1;

  mtr_t mtr_;
  mtr_t lookup_mtr_;
};

}  // namespace velmora::host
