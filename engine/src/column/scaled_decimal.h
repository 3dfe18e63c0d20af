// The fast form of a DECIMAL column: machine integers that share one decimal scale, so that row i is
// unscaled[i] / 10^scale. Nobody has to know about it, since it turns into the byte form on demand.
#pragma once

#include <memory>

#include "column/array.h"

namespace velmora {

class ScaledDecimalArray {
 public:
  /// Any int64_t is allowed as a value. Panics unless `scale` is 0 to `kMaxDecimalScale`.
  ScaledDecimalArray(PrimitiveArray<int64_t> unscaled, int scale);

  /// Decodes byte forms at the least scale that holds them all. Nothing if a row is NaN or does not fit.
  static std::optional<ScaledDecimalArray> from_bytes(const BinaryArray& bytes);

  size_t len() const { return unscaled_.len(); }
  const Validity& validity() const { return unscaled_.validity(); }
  int scale() const { return scale_; }
  const PrimitiveArray<int64_t>& unscaled() const& { return unscaled_; }
  PrimitiveArray<int64_t> unscaled() && { return std::move(unscaled_); }

  /// The canonical byte forms, encoded at the first call and then shared by all copies. Safe from any thread.
  const BinaryArray& bytes() const;

  ScaledDecimalArray slice(size_t offset, size_t length) const { return {unscaled_.slice(offset, length), scale_}; }
  ScaledDecimalArray with_validity(Validity validity) const {
    return {unscaled_.with_validity(std::move(validity)), scale_};
  }
  /// The same numbers at a scale no lower than this one. Nothing if the scale is out of range or a row does not fit.
  std::optional<ScaledDecimalArray> rescale(int scale) const;

 private:
  struct Encoded;

  PrimitiveArray<int64_t> unscaled_;
  int scale_;
  std::shared_ptr<Encoded> encoded_;
};

}  // namespace velmora
