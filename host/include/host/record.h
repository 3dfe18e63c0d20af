// The format of the records in B-tree pages.
//
//   flags | null bits | fields of fixed width | one 16-bit end offset per string | the strings' bytes
//
// So every field is found in constant time, without a look at the others. A NULL field holds zeros, or no bytes. A
// string that would make the record too long is kept outside the page, and the record holds a reference to it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/column.h"

namespace velmora::host {

using rec_t = char;

/// This many bytes past the end of any record or string can be read, so short strings are copied at a fixed size.
inline constexpr size_t kRecordPadding = 64;

inline constexpr char kRecDeleteMark = 1;
/// Marks the leftmost node pointer of a level, which compares below every key.
inline constexpr char kRecMinimum = 2;

inline bool rec_get_deleted_flag(const rec_t* rec) { return *rec & kRecDeleteMark; }

/// Where one column lies in the records of an index.
struct RecordField {
  /// In an end offset: the bytes are a `dfield_t` that refers to the string.
  static constexpr uint16_t kExternal = 0x8000;

  const ColumnDef* column;
  /// The column's number in its table.
  uint32_t col_no;
  /// Of the value, or of a string's end offset.
  uint32_t offset;
  /// Where the record's first string starts; 0 for the others, which start at the end of the one before.
  uint32_t start;
  uint16_t null_offset;
  /// 0 for a NOT NULL column.
  uint8_t null_mask;

  bool is_null(const rec_t* rec) const { return rec[null_offset] & null_mask; }

  dfield_t string_in(const rec_t* rec) const {
    const uint32_t begin = start ? start : read_unaligned<uint16_t>(rec + offset - 2) & (kExternal - 1);
    const uint32_t end = read_unaligned<uint16_t>(rec + offset);
    if (end & kExternal) [[unlikely]]
      return read_unaligned<dfield_t>(rec + begin);
    return {rec + begin, end - begin};
  }

  dfield_t value_in(const rec_t* rec) const {
    if (is_null(rec)) return dfield_t::null();
    return column->is_string() ? string_in(rec) : dfield_t{rec + offset, column->width};
  }
};

inline constexpr unsigned kMaxKeyParts = 16;

/// The values of the leading fields of an index. It does not own their bytes.
class dtuple_t {
 public:
  dtuple_t() {}  // NOLINT(modernize-use-equals-default): leaves the unused fields uninitialised

  size_t size() const { return size_; }
  dfield_t operator[](size_t field) const { return fields_[field]; }
  void clear() { size_ = 0; }
  void push_back(dfield_t value) { fields_[size_++] = value; }

 private:
  size_t size_ = 0;
  /// A secondary key, followed by the primary key.
  std::array<dfield_t, 2 * kMaxKeyParts> fields_;
};

class RecordLayout {
 public:
  RecordLayout() = default;
  /// The layout of records made of the columns numbered `col_nos`, in that order.
  RecordLayout(std::span<const ColumnDef> columns, std::span<const unsigned> col_nos);

  std::span<const RecordField> fields() const { return fields_; }
  const RecordField& operator[](size_t field) const { return fields_[field]; }
  /// Null when the records do not hold that column.
  const RecordField* find(unsigned col_no) const {
    return field_of_column_[col_no] < fields_.size() ? &fields_[field_of_column_[col_no]] : nullptr;
  }

  /// The size of a record without the bytes of its strings.
  size_t fixed_size() const { return fixed_size_; }
  std::string_view bytes_of(const rec_t* rec) const {
    if (!has_strings_) return {rec, fixed_size_};
    return {rec, read_unaligned<uint16_t>(rec + fixed_size_ - 2) & (RecordField::kExternal - 1u)};
  }

  /// The first `n_fields` fields of `rec`.
  dtuple_t key_of(const rec_t* rec, size_t n_fields) const;
  /// Negative, zero or positive as `key` sorts before, with or after as many leading fields of `rec`.
  int compare(const dtuple_t& key, const rec_t* rec) const;

 private:
  std::vector<RecordField> fields_;
  std::vector<size_t> field_of_column_;
  size_t fixed_size_ = 0;
  bool has_strings_ = false;
};

}  // namespace velmora::host
