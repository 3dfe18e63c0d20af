/*
 * Reads the records of one index in key order and hands them out as rows. After ha_index_init(), a
 * positioning call goes through position(), which sets view, direction and quota and fills a
 * buffer with copies of visible records. next() serves rows from that buffer and calls refill()
 * when it runs dry; position_ carries the place from one fill to the next. final_code_ says how
 * the scan ended, and counts only once the buffered rows are used up.
 */
#include "host/handler.h"

#include <algorithm>

#include "compare.h"
#include "host/table.h"
#include "host/version.h"

namespace velmora::host {
namespace {

/// Most lookups want a handful of rows; copying those costs less than coming back for them.
constexpr size_t kFirstQuota = 8;
// Fills grow from 8 to 32 to 128 rows, or from 1 to 4 to 16 where each row needs a lookup, until
// max_quota_ caps them.
constexpr size_t kQuotaGrowth = 4;

}  // namespace

// Only the address of the key is kept, so it must live until ha_index_end().
void handler::ha_index_init(const KEY& key) {
  active_key_ = &key;
  index_ = key.index;
}

void handler::ha_index_end() {
  active_key_ = nullptr;
  index_ = nullptr;
  last_leaf_ = nullptr;
  offsets_.clear();
  // With a code set, next() cannot reach refill(), which would need index_.
  final_code_ = HA_ERR_END_OF_FILE;
}

// Tells how the buffered bytes are to be read, so key_read must not change between a fill and the
// store() of its rows.
const RecordLayout& handler::record_layout() const {
  return table_.key_read ? index_->leaf : table_.s->clustered_index().leaf;
}

int handler::ha_index_read_map(Row* row, const key_range& key) {
  // For an exact read the key is both start and end, which stops the scan behind the last equal
  // record.
  set_end(key.flag == HA_READ_KEY_EXACT ? &key : nullptr, true);
  return position(row, &key, HA_ERR_KEY_NOT_FOUND);
}

int handler::ha_index_last(Row* row) {
  const key_range everything{.flag = HA_READ_PREFIX_LAST_OR_PREV};
  set_end(nullptr, true);
  return position(row, &everything, HA_ERR_END_OF_FILE);
}

int handler::ha_read_range_first(Row* row, const key_range* start, const key_range* end) {
  // Without an end the bound must be inclusive: the empty key equals every record, and an
  // exclusive bound would stop at the first.
  set_end(end, !end || end->flag == HA_READ_KEY_OR_PREV);
  return position(row, start, HA_ERR_END_OF_FILE);
}

void handler::set_end(const key_range* end, bool inclusive) {
  row_sel_convert_mysql_key_to_innobase(end_, *active_key_, end ? end->image() : "");
  end_inclusive_ = inclusive;
}

int handler::position(Row* row, const key_range* start, int code_if_none) {
  trx_t& trx = table_.in_use.trx;
  trx_start_if_not_started_xa_low(trx, false);
  // Without a view, records are taken as they stand, whoever wrote them.
  view_ = trx.isolation_level == IsolationLevel::kReadUncommitted ? nullptr : trx_assign_read_view(trx);
  const bool needs_lookups = !index_->is_clustered && !table_.key_read;
  quota_ = std::min(needs_lookups ? 1 : kFirstQuota, max_quota_);

  // A key without fields equals every record.
  dtuple_t key;
  if (start) row_sel_convert_mysql_key_to_innobase(key, *active_key_, start->image());
  const ha_rkey_function flag = start ? start->flag : HA_READ_KEY_OR_NEXT;
  const bool is_forward = flag == HA_READ_KEY_EXACT || flag == HA_READ_KEY_OR_NEXT || flag == HA_READ_AFTER_KEY;
  direction_ = is_forward ? Direction::kForward : Direction::kBackward;

  if (!begin_fill()) return final_code_;
  if (is_forward) {
    fill_forward(btr_cur_search(*index_, key, flag == HA_READ_AFTER_KEY ? PAGE_CUR_G : PAGE_CUR_GE, mtr_, last_leaf_));
  } else {
    fill_backward(btr_cur_search_backward(*index_, key, flag == HA_READ_BEFORE_KEY ? PAGE_CUR_L : PAGE_CUR_LE, mtr_));
  }
  if (next(row, direction_) == 0) return 0;
  // Only a plain end is translated; an injected error keeps its own code.
  if (final_code_ == HA_ERR_END_OF_FILE) final_code_ = code_if_none;
  return final_code_;
}

int handler::next(Row* row, Direction direction) {
  if (direction != direction_) return HA_ERR_WRONG_COMMAND;
  // A fill can end without a single visible row although more records follow, so this has to be a
  // loop.
  while (!has_buffered_rows()) {
    if (final_code_ != 0) return final_code_;
    refill();
  }
  ++next_;
  if (row) store(*row);
  return 0;
}

void handler::refill() {
  quota_ = std::min(quota_ * kQuotaGrowth, max_quota_);
  if (!begin_fill()) return;
  if (direction_ == Direction::kBackward) {
    // The stored record has been dealt with already, so the search is for records strictly below
    // it; going forward, the cursor moves on by one for the same reason.
    return fill_backward(btr_cur_search_backward(*index_, position_.stored_key(), PAGE_CUR_L, mtr_));
  }
  PageCursor cursor = position_.restore_position(mtr_).cursor;
  cursor.move_to_next();
  fill_forward(cursor);
}

bool handler::begin_fill() {
  offsets_.clear();
  next_ = buffer_used_ = 0;
  final_code_ = table_.s->injected_error.load(std::memory_order_relaxed);
  return final_code_ == 0;
}

void handler::fill_forward(PageCursor cursor) {
  // The comparison gives the order of the end key relative to the record. An inclusive end stops
  // below 0, when the record lies past it; an exclusive one also stops at 0.
  const int least_order = end_inclusive_ ? 0 : 1;
  for (;; cursor.move_to_next()) {
    if (!btr_move_to_user_rec(*index_, cursor, mtr_) || compare_key(index_->leaf, end_, cursor.rec()) < least_order) {
      final_code_ = HA_ERR_END_OF_FILE;
      break;
    }
    buffer_if_visible(cursor);
    if (offsets_.size() == quota_) {
      position_.store_position(*index_, cursor);
      break;
    }
  }
  last_leaf_ = &cursor.page();
  mtr_.commit();
}

// Stays within one page: at index 0 the position is stored, and refill() searches for the record
// before it. Only a search that finds nothing ends the scan.
void handler::fill_backward(PageCursor cursor) {
  if (cursor.is_infimum()) {
    final_code_ = HA_ERR_END_OF_FILE;
  } else {
    for (buffer_if_visible(cursor); offsets_.size() < quota_ && cursor.index() > 0; buffer_if_visible(cursor)) {
      cursor.move_to_prev();
    }
    position_.store_position(*index_, cursor);
  }
  mtr_.commit();
}

void handler::buffer_if_visible(PageCursor cursor) {
  const rec_t* rec = cursor.rec();
  // If the view sees the last transaction noted on the page, its records can be used without
  // building older versions.
  const bool sees_page = !view_ || view_->sees(cursor.page().max_trx_id);
  if (index_->is_clustered || (table_.key_read && sees_page)) {
    if (!sees_page) rec = row_vers_build_for_consistent_read(*index_, rec, *view_);
    if (rec && !rec_get_deleted_flag(rec)) buffer(rec);
    return;
  }
  const dict_index_t& clustered = table_.s->clustered_index();
  dtuple_t ref;
  row_build_row_ref_in_tuple(ref, *index_, rec);
  const rec_t* version = btr_find(clustered, ref, lookup_mtr_, &last_clustered_leaf_);
  if (view_) version = row_vers_build_for_consistent_read(clustered, version, *view_);
  // The entry may belong to another version of the row: if a value went from 5 to 7, the row has
  // to show up under only one of them.
  if (version && row_sel_sec_rec_is_for_clust_rec(rec, *index_, version)) buffer(table_.key_read ? rec : version);
  // Comes after buffer(), since the version may lie in the latched page.
  lookup_mtr_.commit();
}

void handler::buffer(const rec_t* rec) {
  const std::string_view bytes = record_layout().bytes_of(rec);
  const size_t needed = buffer_used_ + bytes.size() + kRecordPadding;
  if (needed > buffer_.size()) buffer_.resize(2 * needed);
  // Offsets stay valid when buffer_ moves on growth; pointers would not.
  offsets_.push_back(buffer_used_);
  buffer_used_ += bytes.copy(&buffer_[buffer_used_], bytes.size());
}

// Columns that the layout lacks keep their old value in the row. String fields refer to the
// buffered bytes, so they hold only until the next fill.
void handler::store(Row& row) const {
  const RecordLayout& layout = record_layout();
  table_.read_set.for_each_in_union(table_.write_set, [&](size_t col_no) {
    if (const RecordField* field = layout.find(col_no)) row[col_no].set_value(field->value_in(current_record()));
  });
}

}  // namespace velmora::host
