/*
 * Collects columns with the rows to take from each, then builds one result. `pick` moves rows out
 * of pending, which keeps each row to one source, and `finish` uses up the picker: it reuses a
 * lone source and merges several.
 */
#include "scalar/structural/row_picker.h"

#include "column/column_merge.h"

namespace velmora {

RowPicker::RowPicker(ColumnType type, size_t rows, Selection selection)
    : type_(type), pending_(Bitmap::filled(rows, true)) {
  if (selection != nullptr) pending_ = pending_ & *selection;
}

void RowPicker::pick(Bitmap rows, Column source) {
  if (rows.set_bits() == 0) return;
  pending_ = and_not(pending_, rows);
  sources_.push_back(std::move(source));
  picked_.push_back(std::move(rows));
}

Column RowPicker::finish() && {
  if (sources_.empty()) return Column::from_value(type_, std::nullopt, pending_.len());
  if (sources_.size() == 1) {
    // Rows that were not picked must turn NULL even where the source has a value.
    return done() ? std::move(sources_[0])
                  : sources_[0].with_validity(combine_validities(sources_[0].validity(), picked_[0]));
  }

  const auto null_source = static_cast<uint32_t>(sources_.size());
  // Rows start out pointing at a one-row NULL column that is appended after the sources: with 2
  // sources, a row nobody picked keeps {2, 0}.
  std::vector<RowRef> selector(pending_.len(), RowRef{null_source, 0});
  for (uint32_t source = 0; source < null_source; ++source) {
    picked_[source].for_each_set([&](size_t row) { selector[row] = {source, static_cast<uint32_t>(row)}; });
  }
  sources_.push_back(Column::from_value(type_, std::nullopt, 1));
  align_decimal_scales(sources_);

  Column result(type_);
  result.merge(selector, column_refs(sources_));
  return result;
}

}  // namespace velmora
