/*
 * Closes a DECIMAL column in the form it has reached, and switches it from scaled integers to byte
 * cells, carrying over the rows already pushed.
 */
#include "plan/aggregate/functions/decimal_builder.h"

#include "typ/decimal/byte_form.h"

namespace velmora {

Column DecimalBuilder::freeze() {
  return cells_ ? Column(ColumnType::DECIMAL, cells_->freeze()) : Column(freeze_scaled());
}

void DecimalBuilder::push_encoded(__int128 unscaled, int scale) {
  cells().push_with(kScaledDecimalBytes, [&](char* out) { return encode_scaled(unscaled, scale, out); });
}

MutableBinaryArray& DecimalBuilder::cells() {
  if (!cells_) cells_.emplace(freeze_scaled().bytes());
  return *cells_;
}

}  // namespace velmora
