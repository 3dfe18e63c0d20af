// Builds a DECIMAL result column, in the scaled form for as long as its numbers fit that at one scale.
#pragma once

#include <optional>

#include "column/column.h"
#include "column/mutable_array.h"

namespace velmora {

class DecimalBuilder {
 public:
  /// Appends unscaled / 10^scale. `scale` is 0 to `kMaxDecimalScale`.
  void push(__int128 unscaled, int scale) {
    const auto narrow = static_cast<int64_t>(unscaled);
    if (cells_ || narrow != unscaled || scale_.value_or(scale) != scale) return push_encoded(unscaled, scale);
    scale_ = scale;
    unscaled_.push(narrow);
  }
  void push_raw(std::string_view bytes) { cells().push(bytes); }
  void push_null() { cells_ ? cells_->push_null() : unscaled_.push_null(); }

  Column freeze();

 private:
  void push_encoded(__int128 unscaled, int scale);
  /// Leaves the scaled form for good.
  MutableBinaryArray& cells();
  ScaledDecimalArray freeze_scaled() { return {unscaled_.freeze(), scale_.value_or(0)}; }

  MutablePrimitiveArray<int64_t> unscaled_;
  std::optional<int> scale_;
  std::optional<MutableBinaryArray> cells_;
};

}  // namespace velmora
