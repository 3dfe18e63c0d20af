#include "column/mutable_array.h"

#include "base/panic.h"

namespace velmora {

MutableValidity::MutableValidity(Validity validity) {
  if (validity) bits_ = std::move(*validity).into_mut();
}

MutableBitmap& MutableValidity::valid_up_to(size_t row) {
  if (!bits_) bits_.emplace();
  check(bits_->len() <= row, "validity must be appended in row order");
  bits_->extend_constant(row - bits_->len(), true);
  return *bits_;
}

void MutableValidity::set_null(size_t first_row, size_t count) {
  if (count != 0) valid_up_to(first_row).extend_constant(count, false);
}

Validity MutableValidity::freeze(size_t rows) {
  if (!bits_) return std::nullopt;
  Bitmap bits = valid_up_to(rows).freeze();
  bits_.reset();
  return bits;
}

MutableBinaryArray::MutableArray(BinaryArray array)
    : offsets_(std::move(array.offsets_).into_mut()),
      bytes_(std::move(array.bytes_).into_mut()),
      validity_(std::move(array.validity_)) {
  // The bytes of a slice go on past its last row, where the next row is to start.
  bytes_.truncate(offsets_.empty() ? 0 : static_cast<size_t>(offsets_[len()]));
}

void MutableBinaryArray::reserve(size_t additional, size_t bytes) {
  offsets_.reserve(additional + (offsets_.empty() ? 1 : 0));
  bytes_.reserve(bytes);
}

void MutableBinaryArray::extend_constant(size_t count, std::string_view value) {
  if (!value.empty() && count > INT32_MAX / value.size()) offset_overflow();
  check_total(bytes_.size() + count * value.size());
  reserve(count, count * value.size());
  for (size_t row = 0; row < count; ++row) push(value);
}

void MutableBinaryArray::extend_nulls(size_t count) {
  validity_.set_null(len(), count);
  std::ranges::fill(grow_offsets(count), static_cast<int32_t>(bytes_.size()));
}

void MutableBinaryArray::extend_bytes(const BinaryArray& source) {
  extend_packed(source.offsets(), source.row_bytes().data());
}

void MutableBinaryArray::extend_packed(std::span<const int32_t> offsets, const char* bytes) {
  const size_t size = offsets.back() - offsets.front();
  check_total(bytes_.size() + size);
  const int32_t shift = static_cast<int32_t>(bytes_.size()) - offsets.front();
  std::ranges::transform(offsets.subspan(1), grow_offsets(offsets.size() - 1).data(),
                         [shift](int32_t offset) { return offset + shift; });
  bytes_.extend({bytes, size});
}

BinaryArray MutableBinaryArray::freeze() {
  Validity validity = validity_.freeze(len());
  return {offsets_.freeze(), bytes_.freeze(), std::move(validity)};
}

void MutableBinaryArray::offset_overflow() { panic("offset overflow: a column holds at most {} bytes", INT32_MAX); }

}  // namespace velmora
