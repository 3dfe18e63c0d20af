/*
 * Turns records into column arrays. Fixed-width values are packed side by side, strings are
 * appended to one heap with their ends in offsets_, and a nullable column has a byte per row for
 * its nulls. The template function cuts the records into slices and has the columns store one
 * slice before the next, prefetching the read-ahead bytes in between. Rows must be stored in
 * order, since a string starts at the end that the row before it left.
 */
#include "host/row_store.h"

#include <algorithm>

namespace velmora::host {
namespace {

constexpr size_t kCacheLine = 64;
constexpr int kIntoSecondLevel = 2;
constexpr size_t kRowsPerSlice = 32;

template <class Word>
void gather(std::span<const rec_t* const> recs, size_t offset, char* out) {
  for (const rec_t* rec : recs) {
    write_unaligned(out, read_unaligned<Word>(rec + offset));
    out += sizeof(Word);
  }
}

}  // namespace

StoredColumn::StoredColumn(const mysql_row_templ_t& source, size_t max_rows) : source_(source) {
  if (column().nullable) nulls_ = std::make_unique_for_overwrite<uint8_t[]>(max_rows);
  if (column().is_string()) {
    // One more than the rows, as row i spans offsets_[i] to offsets_[i + 1]: strings of 3, 0 and 5
    // bytes give 0, 3, 3, 8.
    offsets_ = std::make_unique_for_overwrite<int32_t[]>(max_rows + 1);
    offsets_[0] = 0;
    grow_blob_heap(0, kRecordPadding);
  } else {
    values_ = std::make_unique_for_overwrite<char[]>(max_rows * column().width);
  }
}

dfield_t StoredColumn::value(size_t row) const {
  if (has_nulls_ && nulls_[row]) return dfield_t::null();
  if (!column().is_string()) return {values() + row * column().width, column().width};
  return {blob_heap() + offsets_[row], static_cast<size_t>(offsets_[row + 1] - offsets_[row])};
}

bool StoredColumn::store(std::span<const rec_t* const> recs, size_t first_row) {
  if (nulls_) store_nulls(recs, first_row);
  if (column().is_string()) {
    // The width of the short copy affects speed and not the result, since longer values take the
    // other branch.
    return column().length <= 16 ? store_strings<16>(recs, first_row) : store_strings<kRecordPadding>(recs, first_row);
  }
  const size_t width = column().width;
  char* out = &values_[first_row * width];
  switch (width) {
    case 1: gather<uint8_t>(recs, source_.offset, out); break;
    case 2: gather<uint16_t>(recs, source_.offset, out); break;
    case 4: gather<uint32_t>(recs, source_.offset, out); break;
    case 8: gather<uint64_t>(recs, source_.offset, out); break;
    default:
      for (const rec_t* rec : recs) out = std::copy_n(rec + source_.offset, width, out);
  }
  return true;
}

void StoredColumn::store_nulls(std::span<const rec_t* const> recs, size_t first_row) {
  const RecordField source = source_;
  uint8_t any = 0;
  for (uint8_t* out = &nulls_[first_row]; const rec_t* rec : recs) {
    // The byte keeps the mask itself, so a null is any nonzero value and not just 1.
    any |= * out++ = rec[source.null_offset] & source.null_mask;
  }
  // Row 0 begins a new batch and drops the old answer; later slices add to it.
  has_nulls_ = any || (first_row != 0 && has_nulls_);
}

/// A string of at most `kShort` bytes is copied as that many, which takes neither a call nor a branch on its length.
template <size_t kShort>
bool StoredColumn::store_strings(std::span<const rec_t* const> recs, size_t first_row) {
  // Copies of members stay in registers, although the loop writes through a char pointer.
  const RecordField source = source_;
  int32_t* offset = &offsets_[first_row];
  size_t used = *offset;
  // Room for a full short copy per record, so the short branch needs no check of the capacity: 32
  // records of 16 bytes reserve 512.
  const size_t reserve = recs.size() * kShort;
  if (!grow_blob_heap(used, reserve)) return false;
  char* heap = blob_heap_.get();

  for (const rec_t* rec : recs) {
    const dfield_t value = source.string_in(rec);
    if (value.size <= kShort) [[likely]] {
      // Reads kShort bytes whatever the length, so that many must be readable from the value's
      // start. The surplus is overwritten by the next string.
      std::memcpy(heap + used, value.data, kShort);
    } else {
      // Asks for the whole reserve again on top of the long value, which keeps the short copies of
      // the remaining records within the heap.
      if (!grow_blob_heap(used, value.size + reserve)) return false;
      heap = blob_heap_.get();
      std::memcpy(heap + used, value.data, value.size);
    }
    used += value.size;
    *++offset = static_cast<int32_t>(used);
  }
  return true;
}

// Gives false when the heap would pass what an int32_t offset can address. Growth doubles the
// need, so 1000 bytes used and 500 wanted make 3000. The old heap is freed, and callers must fetch
// its address anew.
bool StoredColumn::grow_blob_heap(size_t used, size_t room) {
  constexpr size_t kLimit = INT32_MAX;
  if (used + room <= blob_capacity_) return true;
  if (used + room > kLimit) return false;
  const size_t capacity = std::min(2 * (used + room), kLimit);
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  std::copy_n(blob_heap_.get(), used, larger.get());
  blob_heap_ = std::move(larger);
  blob_capacity_ = capacity;
  return true;
}

bool row_sel_store_mysql_rec_with_template(std::span<StoredColumn> columns, std::span<const rec_t* const> recs,
                                           size_t first_row, std::span<const std::byte> read_ahead) {
  if (columns.empty() || recs.empty()) return true;
  // The processor can wait for only so many cache lines at once, so they are asked for a few at a time, between pieces
  // of work that take about as long as their arrival.
  const size_t slice = read_ahead.empty() ? recs.size() : kRowsPerSlice;
  // For 100 records, 5 columns and 16384 bytes there are 4 slices, thus 20 steps of 819 bytes.
  const size_t bytes_per_step =
      read_ahead.empty() ? 0 : read_ahead.size() / (columns.size() * ((recs.size() + slice - 1) / slice));

  for (size_t first = 0, due = 0, fetched = 0; first < recs.size(); first += slice) {
    for (StoredColumn& column : columns) {
      // Since due adds up over the steps, a step of less than a cache line still counts towards a
      // later fetch.
      for (due += bytes_per_step; fetched < due; fetched += kCacheLine) {
        __builtin_prefetch(&read_ahead[fetched], 0, kIntoSecondLevel);
      }
      // On failure the columns before this one already hold the slice, so the rows from first_row
      // on are incomplete.
      if (!column.store(recs.subspan(first, std::min(slice, recs.size() - first)), first_row + first)) return false;
    }
  }
  return true;
}

}  // namespace velmora::host
