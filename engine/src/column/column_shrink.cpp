#include "column/column_shrink.h"

#include "base/panic.h"

namespace velmora {

RowFilter::RowFilter(const Bitmap& selection) : length_(selection.len()) {
  if (selection.unset_bits() != 0) kept_.emplace(selection);
}

void RowFilter::shrink(Column& column) const {
  check(column.len() == length_, "a selection of {} rows cannot filter a column of {}", length_, column.len());
  if (!kept_) return;
  if (kept_->size() == 0) {
    column = Column(column.atttype());
    return;
  }
  const bool had_bitmap = column.validity().has_value();
  column = column.permute(*kept_);
  // Unlike a permute, a filter leaves even a BOOL column its bitmap when no NULL remains.
  if (had_bitmap && !column.validity()) column = column.with_validity(Bitmap::filled(column.len(), true));
}

void Column::shrink(const Bitmap& selection) { RowFilter(selection).shrink(*this); }

}  // namespace velmora
