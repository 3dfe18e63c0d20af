#include "cshim/handler_api.h"

#include <algorithm>
#include <cstdio>

#include "host/table.h"

namespace velmora::storage {
namespace {

constexpr size_t kExpectedRows = 200;

Fit store_key_part(Field& field, const field_arg& arg, size_t part) {
  const void* value = arg.value[part];
  switch (arg.type[part]) {
    case kArgInt: return field.store(*static_cast<const int64_t*>(value));
    case kArgReal: return field.store(*static_cast<const double*>(value));
    case kArgBytes: return field.store(std::string_view(static_cast<const char*>(value), arg.len[part]));
    case kArgTime: return field.store_time(*static_cast<const MYSQL_TIME*>(value), 0);
    case kArgTimeval:
      if (field.column().type != FieldType::kTimestamp) return Fit::kInvalid;
      return field.store_timestamp(*static_cast<const timeval*>(value));
    default: return Fit::kInvalid;
  }
}

}  // namespace

std::unique_ptr<IndexCursor> IndexCursor::open(TABLE& table, const char* idx_name, bool index_only,
                                               uint32_t snapshot_donor) {
  std::unique_ptr<IndexCursor> cursor(new IndexCursor(table, idx_name, index_only, snapshot_donor));
  if (!cursor->key_) return nullptr;
  for (std::string& image : cursor->images_) image.resize(cursor->key_->key_length);
  table.file.ha_index_init(*cursor->key_);
  table.file.set_record_buffer(kExpectedRows);
  table.set_keyread(index_only);
  return cursor;
}

IndexCursor::IndexCursor(TABLE& table, const char* idx_name, bool index_only, uint32_t snapshot_donor)
    : TableCursor(table, snapshot_donor), key_(find_key(idx_name)), index_only_(index_only) {}

IndexCursor::~IndexCursor() {
  table_.file.ha_index_end();
  table_.set_keyread(false);
}

size_t IndexCursor::set_readset(std::span<const uint32_t> fields) {
  batch_.reset();
  return TableCursor::set_readset(fields);
}

bool IndexCursor::create_key(Side side, const field_arg& arg, bool& closed) {
  key_range& range = rangebuf_[side] = {.key = images_[side].data()};
  Fit fit = Fit::kExact;
  // After a part that had to be changed, the later parts no longer matter.
  for (size_t i = 0; i < std::min(arg.num_arg, key_->user_defined_key_parts) && fit == Fit::kExact; ++i) {
    const KEY_PART_INFO& part = key_->key_part[i];
    Field& field = table_.record[part.col_no];
    if (arg.len[i] >= 0) {
      field.set_notnull();
      fit = store_key_part(field, arg, i);
    } else if (part.column->nullable) {
      field.set_null();
    } else {
      // NULL sorts before every value that the column can hold.
      if (side == kEnd) return false;
      closed = true;
      break;
    }
    table_.write_set.set(part.col_no);
    range.length += part.store_length;
    range.keypart_map |= 1u << i;
  }
  if (fit == Fit::kInvalid) return false;
  if (fit != Fit::kExact) closed = (fit == Fit::kBelow) == (side == kEnd);
  key_copy(images_[side].data(), table_.record, *key_, range.length);
  return true;
}

bool IndexCursor::set_bound(Side side, const field_arg* arg, bool closed) {
  const key_range*& bound = side == kBegin ? from_ : end_;
  bound = nullptr;
  if (!arg) return true;
  if (!create_key(side, *arg, closed)) return false;

  key_range& range = rangebuf_[side];
  if (side == kBegin) {
    range.flag = closed ? HA_READ_KEY_OR_NEXT : HA_READ_AFTER_KEY;
  } else {
    range.flag = !closed ? HA_READ_BEFORE_KEY : reverse_ ? HA_READ_PREFIX_LAST_OR_PREV : HA_READ_KEY_OR_PREV;
  }
  if (range.length > 0) bound = &range;
  return true;
}

bool IndexCursor::set_read_range(const field_arg* begin, const field_arg* end, bool closed_begin, bool closed_end,
                                 bool reverse) {
  reverse_ = reverse;
  last_error_ = 0;
  empty_range_ = !set_bound(kBegin, begin, closed_begin) || !set_bound(kEnd, end, closed_end);
  equal_range_ = !empty_range_ && from_ && end_ && from_->image() == end_->image();
  if (equal_range_) empty_range_ = from_->flag == HA_READ_AFTER_KEY || end_->flag == HA_READ_BEFORE_KEY;
  positioned_ = !empty_range_;
  moved_past_ = false;
  return empty_range_ || is_end(read_first());
}

int IndexCursor::read_first() {
  handler& file = table_.file;
  Row* row = &table_.record;
  if (equal_range_)
    return file.ha_index_read_map(row, {from_->key, from_->length, from_->keypart_map, HA_READ_KEY_EXACT});
  if (reverse_) return check_begin(end_ ? file.ha_index_read_map(row, *end_) : file.ha_index_last(row));
  return file.ha_read_range_first(row, from_, end_);
}

int IndexCursor::read_next(Row* row) {
  if (equal_range_) return table_.file.ha_index_next_same(row);
  if (reverse_) return check_begin(table_.file.ha_index_prev(&table_.record));
  return table_.file.ha_read_range_next(row);
}

int IndexCursor::check_begin(int code) const {
  if (code != 0 || !from_) return code;
  const int order = key_cmp(table_.record, *key_, from_->image());
  return order < 0 || (order == 0 && from_->flag == HA_READ_AFTER_KEY) ? HA_ERR_END_OF_FILE : 0;
}

bool IndexCursor::is_end(int code) {
  if (code == 0) return false;
  positioned_ = false;
  if (code != HA_ERR_END_OF_FILE && code != HA_ERR_KEY_NOT_FOUND) {
    std::fprintf(stderr, "got error while scan index :%d\n", code);
    last_error_ = code;
  }
  return true;
}

bool IndexCursor::advance() { return !positioned_ || is_end(read_next(&table_.record)); }

RowBatch* IndexCursor::advance_batch(size_t max_rows, bool from_current) {
  const handler& file = table_.file;
  if (!batch_) batch_.emplace(build_template(table_, file.record_layout()));
  batch_->clear();
  pending_.clear();
  const auto store_pending = [&] {
    if (!batch_->append(pending_)) is_end(HA_ERR_TO_BIG_ROW);
    pending_.clear();
  };

  if (from_current) pending_.push_back(file.current_record());
  moved_past_ |= from_current;
  for (size_t n_rows = from_current; positioned_ && n_rows < std::min(max_rows, kMaxBatchRows); ++n_rows) {
    // The handler's next visit to the index overwrites the records that it has handed out.
    if (!file.has_buffered_rows()) store_pending();
    if (!is_end(read_next(nullptr))) {
      pending_.push_back(file.current_record());
      moved_past_ = true;
    }
  }
  store_pending();
  return last_error_ == 0 ? &*batch_ : nullptr;
}

bool IndexCursor::advance_parallel(size_t n_threads, Parallel_load_func load_cb, void* argument) {
  if (empty_range_) return true;
  if (!moved_past_) return read_in_parallel(key_, index_only_, from_, end_, n_threads, load_cb, argument);
  if (!positioned_) return last_error_ == 0;

  // The handler's current row is the last one moved past. Its entry in the index tells it apart from every other, so
  // the read goes on right after it; the handler's own record may be the clustered one, which holds every field.
  const handler& file = table_.file;
  const RecordLayout& layout = file.record_layout();
  const std::string_view bytes = layout.bytes_of(file.current_record());
  resume_record_.assign(bytes.size() + kRecordPadding, '\0');
  bytes.copy(resume_record_.data(), bytes.size());
  const dict_index_t& index = *key_->index;
  dtuple_t after;
  for (const RecordField& field : index.leaf.fields().first(index.n_unique_in_tree)) {
    const RecordField* stored = layout.find(field.col_no);
    if (stored == nullptr) return false;
    after.push_back(stored->value_in(resume_record_.data()));
  }
  const RestOfRange rest{.last = after, .reverse = reverse_};
  return read_in_parallel(key_, index_only_, from_, end_, n_threads, load_cb, argument, &rest);
}

FieldValue IndexCursor::value(unsigned field_idx) const {
  return field_idx < table_.record.size() ? table_.record[field_idx].datum() : std::nullopt;
}

ColumnNames IndexCursor::cursor_output_col_names_names() const {
  return index_only_ ? get_key_col_names() : CommonApi::get_table_field_names(table_);
}

uint32_t IndexCursor::get_col_fieldnr(const char* name) const {
  for (uint32_t i = 0; i < table_.record.size(); ++i) {
    if (innobase_strcasecmp(table_.record[i].field_name(), name) == 0) return i + 1;
  }
  return 0;
}

}  // namespace velmora::storage
