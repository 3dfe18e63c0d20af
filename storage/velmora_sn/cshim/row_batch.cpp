/*
 * Chooses the columns to copy and holds their values for a batch of rows. `build_template` lists
 * them in ascending column order, and the constructor relies on that to size its lookup table.
 */
#include "cshim/row_batch.h"

#include "cshim/cursor.h"
#include "host/table.h"

namespace velmora::storage {

RowTemplate build_template(const TABLE& table, const RecordLayout& layout) {
  RowTemplate row_template;
  for (unsigned col_no = 0; col_no < table.record.size(); ++col_no) {
    const RecordField* field = layout.find(col_no);
    if (field && table.read_set.contains(col_no)) row_template.push_back(*field);
  }
  return row_template;
}

RowBatch::RowBatch(const RowTemplate& row_template)
    : by_field_(row_template.empty() ? 0 : row_template.back().col_no + 1) {
  // `by_field_` points into this vector, so it must not reallocate while it is filled. For columns
  // 2 and 5 the lookup has 6 slots, 4 of them null.
  columns_.reserve(row_template.size());
  for (const mysql_row_templ_t& entry : row_template) {
    by_field_[entry.col_no] = &columns_.emplace_back(entry, kMaxBatchRows);
  }
}

bool RowBatch::append(std::span<const rec_t* const> recs, std::span<const std::byte> read_ahead) {
  if (!row_sel_store_mysql_rec_with_template(columns_, recs, n_rows_, read_ahead)) return false;
  n_rows_ += recs.size();
  return true;
}

FieldValue RowBatch::value(unsigned field_idx, size_t row) const {
  const StoredColumn* stored = column(field_idx);
  // `clear` resets only the count, so this check also keeps rows of an earlier batch from being
  // read.
  if (!stored || row >= n_rows_) return std::nullopt;
  const dfield_t value = stored->value(row);
  if (value.is_null()) return std::nullopt;
  return Datum(stored->column(), value.bytes());
}

}  // namespace velmora::storage
