/*
 * Converts DECIMAL rows between integers at one shared scale and a byte form per row. Decoding
 * first finds the largest scale among the rows, then multiplies each row up to it; rescaling uses
 * the same multiplication, which gives up when a non-NULL row overflows. Encoding waits until the
 * bytes are asked for, and copies of an array share the result.
 */
#include "column/scaled_decimal.h"

#include <mutex>

#include "base/panic.h"
#include "column/mutable_array.h"
#include "typ/decimal/byte_form.h"

namespace velmora {
namespace {

BinaryArray encode(const PrimitiveArray<int64_t>& unscaled, int scale) {
  constexpr size_t kUsualSize = 10;
  MutableBinaryArray cells;
  cells.reserve(unscaled.len(), unscaled.len() * kUsualSize + kScaledDecimalBytes);
  for (size_t row = 0; row < unscaled.len(); ++row) {
    // A NULL row writes no bytes but still gets a cell, so that cells and rows stay aligned.
    cells.push_with(kScaledDecimalBytes,
                    [&](char* out) { return unscaled.is_valid(row) ? encode_scaled(unscaled[row], scale, out) : 0; });
  }
  return cells.freeze().with_validity(unscaled.null_count() != 0 ? unscaled.validity() : std::nullopt);
}

/// Row i becomes `number_at(i)` at `scale`, which is not below the scale of any number.
template <class NumberAt>
std::optional<ScaledDecimalArray> at_scale(int scale, size_t rows, const Validity& validity, NumberAt number_at) {
  MutableBuffer<int64_t> values(rows);
  for (size_t row = 0; row < rows; ++row) {
    const ScaledDecimal number = number_at(row);
    const bool overflow = __builtin_mul_overflow(number.unscaled, power_of_ten(scale - number.scale), &values[row]);
    // Overflow in a NULL row is ignored, since nobody reads that number. Going from scale 1 to
    // scale 3, 15 becomes 15 * 10^2 = 1500.
    if (overflow && (!validity || (*validity)[row])) return std::nullopt;
  }
  return ScaledDecimalArray(PrimitiveArray<int64_t>(values.freeze(), validity), scale);
}

}  // namespace

struct ScaledDecimalArray::Encoded {
  std::mutex mutex;
  std::atomic<bool> ready = false;
  BinaryArray bytes;
};

ScaledDecimalArray::ScaledDecimalArray(PrimitiveArray<int64_t> unscaled, int scale)
    : unscaled_(std::move(unscaled)), scale_(scale), encoded_(std::make_shared<Encoded>()) {
  check(scale >= 0 && scale <= kMaxDecimalScale, "decimal scale out of range");
}

std::optional<ScaledDecimalArray> ScaledDecimalArray::from_bytes(const BinaryArray& bytes) {
  MutableBuffer<ScaledDecimal> numbers(bytes.len());
  int scale = 0;
  for (size_t row = 0; row < bytes.len(); ++row) {
    // The bytes of a NULL row are not decoded, so they cannot make the conversion fail.
    const std::optional<ScaledDecimal> number = bytes.is_valid(row) ? decode_scaled(bytes[row]) : ScaledDecimal{};
    if (!number) return std::nullopt;
    numbers[row] = *number;
    scale = std::max(scale, number->scale);
  }
  return at_scale(scale, bytes.len(), bytes.validity(), [&](size_t row) { return numbers[row]; });
}

const BinaryArray& ScaledDecimalArray::bytes() const {
  // Not std::call_once: encoding can panic, and an exception must not unwind through pthread_once.
  if (!encoded_->ready.load(std::memory_order_acquire)) {
    const std::scoped_lock lock(encoded_->mutex);
    // Another thread may have encoded while this one waited for the lock.
    if (!encoded_->ready.load(std::memory_order_relaxed)) {
      encoded_->bytes = encode(unscaled_, scale_);
      // Set last, so that a reader who skips the lock sees finished bytes. If encoding panics, the
      // flag stays false and the next call tries again.
      encoded_->ready.store(true, std::memory_order_release);
    }
  }
  return encoded_->bytes;
}

std::optional<ScaledDecimalArray> ScaledDecimalArray::rescale(int scale) const {
  if (scale == scale_) return *this;
  if (scale < scale_ || scale > kMaxDecimalScale) return std::nullopt;
  return at_scale(scale, len(), validity(), [&](size_t row) { return ScaledDecimal{unscaled_[row], scale_}; });
}

}  // namespace velmora
