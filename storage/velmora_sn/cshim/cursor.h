// The flat interface through which the rest of the plugin reads tables: handles and plain types, nothing of the host.
//
// A handle is made by its open function, used by one thread at a time, and closed exactly once. It may move between
// threads. Any function may block. Mind the booleans: each function says what true means.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

/// The size of the `message` buffer of the open functions.
inline constexpr size_t kCursorMessageSize = 512;
/// A batch never has more rows.
inline constexpr size_t kMaxBatchRows = 4096;

/// What the value of a key part points to.
enum field_arg_kind : uint8_t {
  kArgInt = 1,  ///< an int64_t
  kArgReal,     ///< a double
  kArgBytes,    ///< `len` bytes; a column of another type parses them
  kArgTime,     ///< a MYSQL_TIME
  kArgTimeval,  ///< a timeval, for a TIMESTAMP column
};

/// The first `num_arg` parts of a key. A negative length makes a part NULL.
struct field_arg {
  uint32_t num_arg;
  const int32_t* len;
  const void* const* value;
  const uint8_t* type;
};

/// Gets each batch of a parallel read, on the thread that read it; calls with different thread ids overlap. `ctx` is
/// for the `pread_` functions and valid during the call. True stops the read with an error.
using Parallel_load_func = bool (*)(uintptr_t ctx, size_t thread_id, void* argument);

// Index cursors.

/// 0 on failure, with the host's error number and text; an unknown index is the error 0. Waits at most `timeout_sec`
/// for each lock. The cursor reads the snapshot of the connection `snapshot_donor`, or else one of its own.
uintptr_t open_index_cursor(const char* db_name, const char* table_name, const char* index_name, bool index_only,
                            uint32_t snapshot_donor, int timeout_sec, unsigned* error, char* message);
void close_index_cursor(uintptr_t cursor);

// Names are written to an array of as many entries as the count before them says, and live as long as the cursor.
uint64_t cursor_output_col_num(uintptr_t cursor);
void cursor_output_col_names(uintptr_t cursor, const char** names);
uint64_t cursor_idx_col_num(uintptr_t cursor);
void cursor_idx_col_names(uintptr_t cursor, const char** names);
uint64_t cursor_idx_user_col_num(uintptr_t cursor);
/// The column's position counted from 1, whatever the letter case; 0 if there is none.
uint32_t cursor_col_fieldnr(uintptr_t cursor, const char* name);

/// Only these columns, counted from 0, are read from now on. Gives how many of them were taken: the first that is
/// virtual or out of range ends the count, and the read set then stays as it was.
size_t cursor_set_readset(uintptr_t cursor, size_t ncols, const uint32_t* fields);
/// A null bound is open. True when the range has a row.
bool cursor_set_read_range(uintptr_t cursor, const field_arg* begin, const field_arg* end, bool closed_begin,
                           bool closed_end, bool reverse);
/// Makes the next row of the range current. True at the end, or on an error.
bool cursor_advance(uintptr_t cursor);
/// Moves past up to `max_rows` rows and gives them as a batch for the `pread_` functions, valid until the next call on
/// the cursor; 0 on an error. No row is current afterwards.
uintptr_t cursor_advance_batch(uintptr_t cursor, size_t max_rows);
/// The handler's code if an error ended the current range, else 0.
int cursor_last_error(uintptr_t cursor);
/// Reads what is left of the range: the rows after those that `cursor_advance_batch` has moved past, or the whole range
/// if it has moved past none. True on success.
bool cursor_advance_parallel(uintptr_t cursor, size_t nthreads, Parallel_load_func fn, void* argument);

// Sequential cursors, which read a whole table and only in parallel.

uintptr_t open_seqscan_cursor(const char* db_name, const char* table_name, uint32_t snapshot_donor, int timeout_sec,
                              unsigned* error, char* message);
void close_seqscan_cursor(uintptr_t cursor);
uint64_t seqscan_cursor_output_col_num(uintptr_t cursor);
void seqscan_cursor_output_col_names(uintptr_t cursor, const char** names);
size_t seqscan_cursor_set_readset(uintptr_t cursor, size_t ncols, const uint32_t* fields);
bool seqscan_cursor_advance_parallel(uintptr_t cursor, size_t nthreads, Parallel_load_func fn, void* argument);

// Single values, of a cursor's current row or of row `nr` of a batch. Every reader works on every column type. True
// means NULL, or no such column or row, and nothing is written. Bytes and words are valid until the next read.
//
//   decimal    the sign, and `intg` + `frac` words of nine digits: the integer part, then the fraction
//   date       days since 2000-01-01; the zero date is -730517
//   time       signed microseconds
//   datetime   microseconds since 2000-01-01 00:00:00

bool cursor_read_field_int(uintptr_t cursor, unsigned field_idx, int64_t* val);
bool cursor_read_field_real(uintptr_t cursor, unsigned field_idx, double* val);
bool cursor_read_field_str(uintptr_t cursor, unsigned field_idx, const char** str, size_t* size);
bool cursor_read_field_decimal(uintptr_t cursor, unsigned field_idx, bool* neg, int32_t* intg, int32_t* frac,
                               const int32_t** data);
bool cursor_read_field_date(uintptr_t cursor, unsigned field_idx, int32_t* time);
bool cursor_read_field_time(uintptr_t cursor, unsigned field_idx, int64_t* time);
bool cursor_read_field_datetime(uintptr_t cursor, unsigned field_idx, int64_t* time);

uint64_t pread_n_tuples(uintptr_t ctx);
bool pread_field_int(uintptr_t ctx, unsigned field_idx, unsigned nr, int64_t* val);
bool pread_field_real(uintptr_t ctx, unsigned field_idx, unsigned nr, double* val);
bool pread_field_str(uintptr_t ctx, unsigned field_idx, unsigned nr, const char** str, size_t* size);
bool pread_field_decimal(uintptr_t ctx, unsigned field_idx, unsigned nr, bool* neg, int32_t* intg, int32_t* frac,
                         const int32_t** data);
bool pread_field_date(uintptr_t ctx, unsigned field_idx, unsigned nr, int32_t* date);
bool pread_field_time(uintptr_t ctx, unsigned field_idx, unsigned nr, int64_t* time);
bool pread_field_datetime(uintptr_t ctx, unsigned field_idx, unsigned nr, int64_t* datetime);

// Whole columns of a batch: the same values as above, at a small fraction of the cost. `out` has room for one value per
// row, and gets 0 for a NULL.

/// One byte per row, not 0 for NULL; null when no row is NULL.
const uint8_t* pread_column_nulls(uintptr_t ctx, unsigned field_idx);
// The narrow integers keep the low bits.
void pread_column_int16(uintptr_t ctx, unsigned field_idx, int16_t* out);
void pread_column_int32(uintptr_t ctx, unsigned field_idx, int32_t* out);
void pread_column_int64(uintptr_t ctx, unsigned field_idx, int64_t* out);
void pread_column_float(uintptr_t ctx, unsigned field_idx, float* out);
void pread_column_double(uintptr_t ctx, unsigned field_idx, double* out);
void pread_column_date(uintptr_t ctx, unsigned field_idx, int32_t* out);
void pread_column_time(uintptr_t ctx, unsigned field_idx, int64_t* out);
void pread_column_datetime(uintptr_t ctx, unsigned field_idx, int64_t* out);
/// The power of ten that makes every value of the column's type an int64_t, or -1 if there is none.
int pread_column_scale(uintptr_t ctx, unsigned field_idx);
/// The values times that power.
void pread_column_scaled(uintptr_t ctx, unsigned field_idx, int64_t* out);
/// Row i is `bytes[offsets[i]]` up to `bytes[offsets[i + 1]]`, and `offsets[0]` is 0. False unless the column is of a
/// string type.
bool pread_column_str(uintptr_t ctx, unsigned field_idx, const int32_t** offsets, const char** bytes);
}
