#include "cshim/cursor.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "cshim/handler_api.h"
#include "cshim/seqscan.h"
#include "host/server.h"
#include "host/table.h"

using namespace velmora::storage;

namespace {

constexpr unsigned kServerNotAvailable = 3168;
constexpr unsigned kOutOfMemory = 10134;
static_assert(kCursorMessageSize == sizeof Diagnostics_area::message);

/// What a handle points to: a lent session, the table that it has open and locked, and the cursor on that table.
template <class Cursor>
struct CursorWrapper {
  static CursorWrapper& of(uintptr_t handle) { return *reinterpret_cast<CursorWrapper*>(handle); }

  ~CursorWrapper() {
    if (!thd) return;
    CommonApi::thd_attach(*thd);
    cursor.reset();
    CommonApi::unlock_table(*thd);
  }

  /// The cursor for an operation that reaches the host, since the handle may have moved to another thread.
  Cursor& attached() const {
    CommonApi::thd_attach(*thd);
    return *cursor;
  }

  LentSession thd{CommonApi::create_thd()};
  TABLE* table = nullptr;
  /// The positioning has made a row current that was not reported yet.
  bool first_read = false;
  std::unique_ptr<Cursor> cursor;
};
using IndexCursorWrapper = CursorWrapper<IndexCursor>;
using SeqCursorWrapper = CursorWrapper<SeqScanCursor>;

uintptr_t refuse(unsigned number, const char* text, unsigned* error, char* message) {
  *error = number;
  std::snprintf(message, kCursorMessageSize, "%s", text);
  return 0;
}

template <class Cursor, class... Arguments>
uintptr_t open_cursor(const char* db_name, const char* table_name, int timeout_sec, unsigned* error, char* message,
                      Arguments... arguments) try {
  *error = 0;
  if (!mysqld_server_started) return refuse(kServerNotAvailable, "Server isn't available", error, message);
  auto wrapper = std::make_unique<CursorWrapper<Cursor>>();
  if (!wrapper->thd) throw std::bad_alloc();

  THD& thd = *wrapper->thd;
  thd.lock_wait_timeout = std::chrono::seconds(timeout_sec);
  wrapper->table = CommonApi::open_table(thd, db_name, table_name, CommonApi::LockType::kRead);
  if (wrapper->table && !CommonApi::lock_table(thd, *wrapper->table, CommonApi::LockType::kRead, timeout_sec)) {
    wrapper->cursor = Cursor::open(*wrapper->table, arguments...);
  }
  if (wrapper->cursor) return reinterpret_cast<uintptr_t>(wrapper.release());
  *error = CommonApi::get_last_error(thd, message);
  return 0;
} catch (const std::bad_alloc&) {
  return refuse(kOutOfMemory, "Out of memory", error, message);
}

IndexCursor& index_cursor(uintptr_t handle) { return *IndexCursorWrapper::of(handle).cursor; }

SeqScanCursor& seqscan_cursor(uintptr_t handle) { return *SeqCursorWrapper::of(handle).cursor; }

}  // namespace

uintptr_t open_index_cursor(const char* db_name, const char* table_name, const char* index_name, bool index_only,
                            uint32_t snapshot_donor, int timeout_sec, unsigned* error, char* message) {
  return open_cursor<IndexCursor>(db_name, table_name, timeout_sec, error, message, index_name, index_only,
                                  snapshot_donor);
}

void close_index_cursor(uintptr_t cursor) { delete &IndexCursorWrapper::of(cursor); }

uint64_t cursor_output_col_num(uintptr_t cursor) { return index_cursor(cursor).cursor_output_col_names_names().size(); }

void cursor_output_col_names(uintptr_t cursor, const char** names) {
  std::ranges::copy(index_cursor(cursor).cursor_output_col_names_names(), names);
}

uint64_t cursor_idx_col_num(uintptr_t cursor) { return index_cursor(cursor).get_key_col_names().size(); }

void cursor_idx_col_names(uintptr_t cursor, const char** names) {
  std::ranges::copy(index_cursor(cursor).get_key_col_names(), names);
}

uint64_t cursor_idx_user_col_num(uintptr_t cursor) { return index_cursor(cursor).get_key_user_cols(); }

uint32_t cursor_col_fieldnr(uintptr_t cursor, const char* name) { return index_cursor(cursor).get_col_fieldnr(name); }

size_t cursor_set_readset(uintptr_t cursor, size_t ncols, const uint32_t* fields) {
  return index_cursor(cursor).set_readset({fields, ncols});
}

bool cursor_set_read_range(uintptr_t cursor, const field_arg* begin, const field_arg* end, bool closed_begin,
                           bool closed_end, bool reverse) {
  auto& wrapper = IndexCursorWrapper::of(cursor);
  wrapper.first_read = !wrapper.attached().set_read_range(begin, end, closed_begin, closed_end, reverse);
  return wrapper.first_read;
}

bool cursor_advance(uintptr_t cursor) {
  auto& wrapper = IndexCursorWrapper::of(cursor);
  return !std::exchange(wrapper.first_read, false) && wrapper.attached().advance();
}

uintptr_t cursor_advance_batch(uintptr_t cursor, size_t max_rows) {
  auto& wrapper = IndexCursorWrapper::of(cursor);
  RowBatch* batch =
      wrapper.attached().advance_batch(max_rows, max_rows > 0 && std::exchange(wrapper.first_read, false));
  return batch ? batch->handle() : 0;
}

int cursor_last_error(uintptr_t cursor) { return index_cursor(cursor).last_error(); }

bool cursor_advance_parallel(uintptr_t cursor, size_t nthreads, Parallel_load_func fn, void* argument) {
  return IndexCursorWrapper::of(cursor).attached().advance_parallel(nthreads, fn, argument);
}

uintptr_t open_seqscan_cursor(const char* db_name, const char* table_name, uint32_t snapshot_donor, int timeout_sec,
                              unsigned* error, char* message) {
  return open_cursor<SeqScanCursor>(db_name, table_name, timeout_sec, error, message, snapshot_donor);
}

void close_seqscan_cursor(uintptr_t cursor) { delete &SeqCursorWrapper::of(cursor); }

uint64_t seqscan_cursor_output_col_num(uintptr_t cursor) { return seqscan_cursor(cursor).get_col_names().size(); }

void seqscan_cursor_output_col_names(uintptr_t cursor, const char** names) {
  std::ranges::copy(seqscan_cursor(cursor).get_col_names(), names);
}

size_t seqscan_cursor_set_readset(uintptr_t cursor, size_t ncols, const uint32_t* fields) {
  return seqscan_cursor(cursor).set_readset({fields, ncols});
}

bool seqscan_cursor_advance_parallel(uintptr_t cursor, size_t nthreads, Parallel_load_func fn, void* argument) {
  return SeqCursorWrapper::of(cursor).attached().advance_parallel(nthreads, fn, argument);
}

bool cursor_read_field_int(uintptr_t cursor, unsigned field_idx, int64_t* val) {
  return read_field_int(index_cursor(cursor).value(field_idx), val);
}

bool cursor_read_field_real(uintptr_t cursor, unsigned field_idx, double* val) {
  return read_field_real(index_cursor(cursor).value(field_idx), val);
}

bool cursor_read_field_str(uintptr_t cursor, unsigned field_idx, const char** str, size_t* size) {
  return read_field_str(index_cursor(cursor).value(field_idx), index_cursor(cursor).field_buffer(), str, size);
}

bool cursor_read_field_decimal(uintptr_t cursor, unsigned field_idx, bool* neg, int32_t* intg, int32_t* frac,
                               const int32_t** data) {
  field_read_buffer& buffer = index_cursor(cursor).field_buffer();
  return read_field_decimal(index_cursor(cursor).value(field_idx), buffer, neg, intg, frac, data);
}

bool cursor_read_field_date(uintptr_t cursor, unsigned field_idx, int32_t* time) {
  return read_field_date(index_cursor(cursor).value(field_idx), time);
}

bool cursor_read_field_time(uintptr_t cursor, unsigned field_idx, int64_t* time) {
  return read_field_time(index_cursor(cursor).value(field_idx), time);
}

bool cursor_read_field_datetime(uintptr_t cursor, unsigned field_idx, int64_t* time) {
  return read_field_datetime(index_cursor(cursor).value(field_idx), time);
}
