/*
 * Checks lengths and ranges when arrays are built or sliced, since row access does not. Slices
 * share their parent's buffers.
 */
#include "column/array.h"

#include "base/panic.h"

namespace velmora {

ArrayBase::ArrayBase(Validity validity, size_t rows) : validity_(std::move(validity)) {
  check(!validity_ || validity_->len() == rows, "validity mask length must match the number of values");
}

Validity ArrayBase::slice_validity(size_t offset, size_t length, size_t rows) const {
  // Comes before the early return, so that arrays without a bitmap have their range checked too.
  check_range(offset, length, rows);
  if (!validity_) return std::nullopt;
  return validity_->slice(offset, length);
}

BooleanArray BooleanArray::slice(size_t offset, size_t length) const {
  return BooleanArray(values_.slice(offset, length), slice_validity(offset, length, len()));
}

BinaryArray::Array(Buffer<int32_t> offsets, Buffer<char> bytes, Validity validity)
    : ArrayBase(std::move(validity), offsets.empty() ? 0 : offsets.size() - 1),
      offsets_(std::move(offsets)),
      bytes_(std::move(bytes)) {
  // The last offset is enough, as the caller guarantees that they never decrease. The member is
  // read through this because the parameter has been moved from.
  check(std::cmp_less_equal(this->offsets().back(), bytes_.size()), "offsets must not exceed the values length");
}

BinaryArray BinaryArray::slice(size_t offset, size_t length) const {
  Validity validity = slice_validity(offset, length, len());
  // Rows need one offset more: slice(1, 2) of offsets 0, 3, 5, 9 keeps 3, 5, 9.
  return {offsets_.empty() ? offsets_ : offsets_.slice(offset, length + 1), bytes_, std::move(validity)};
}

BinaryArray BinaryArray::with_validity(Validity validity) const { return {offsets_, bytes_, std::move(validity)}; }

}  // namespace velmora
