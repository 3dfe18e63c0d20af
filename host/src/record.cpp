/*
 * Lays out an index's record: a flag byte, null bits, fixed-width values, a two-byte end for each
 * string, then the strings' bytes. fields_ keeps the order of col_nos while the offsets put
 * strings last, and field_of_column_ leads from a column number to its field, or holds SIZE_MAX
 * when the record lacks that column.
 */
#include "host/record.h"

#include <algorithm>

#include "compare.h"

namespace velmora::host {

RecordLayout::RecordLayout(std::span<const ColumnDef> columns, std::span<const unsigned> col_nos)
    : field_of_column_(columns.size(), SIZE_MAX) {
  size_t n_nullable = 0;
  for (const unsigned col_no : col_nos) {
    field_of_column_[col_no] = fields_.size();
    RecordField& field = fields_.emplace_back(RecordField{.column = &columns[col_no], .col_no = col_no});
    if (!field.column->nullable) continue;
    // The tenth nullable field sees n_nullable as 9, so its null bit is mask 2 in byte 2.
    field.null_offset = 1 + n_nullable / 8;
    field.null_mask = 1 << n_nullable++ % 8;
  }

  fixed_size_ = 1 + (n_nullable + 7) / 8;
  for (const bool strings : {false, true}) {
    for (RecordField& field : fields_) {
      if (field.column->is_string() != strings) continue;
      field.offset = fixed_size_;
      fixed_size_ += strings ? sizeof(uint16_t) : field.column->width;
    }
  }

  const auto first_string = std::ranges::find_if(fields_, &ColumnDef::is_string, &RecordField::column);
  has_strings_ = first_string != fields_.end();
  // The strings' bytes begin where the fixed part ends, which is known after both passes.
  if (has_strings_) first_string->start = fixed_size_;
}

dtuple_t RecordLayout::key_of(const rec_t* rec, size_t n_fields) const {
  dtuple_t key;
  for (const RecordField& field : fields().first(n_fields)) key.push_back(field.value_in(rec));
  return key;
}

int RecordLayout::compare(const dtuple_t& key, const rec_t* rec) const { return compare_key(*this, key, rec); }

}  // namespace velmora::host
