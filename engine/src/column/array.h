// The immutable arrays that columns hold, in the Arrow memory layout: bits, fixed-width values and byte strings.
// Copies and slices share their buffers. All three have the same shape (`len`, `validity`, `operator[]`, `view`,
// `slice`), so one generic lambda serves them all. Row access is unchecked, and a NULL row reads as any value.
#pragma once

#include <string_view>

#include "column/bitmap.h"
#include "column/buffer.h"

namespace velmora {

/// What every array has: an optional validity bitmap with one bit per row.
class ArrayBase {
 public:
  const Validity& validity() const { return validity_; }
  size_t null_count() const { return validity_ ? validity_->unset_bits() : 0; }
  bool is_valid(size_t row) const { return !validity_ || (*validity_)[row]; }

 protected:
  ArrayBase() = default;
  /// Panics if the bitmap has another length than `rows`.
  ArrayBase(Validity validity, size_t rows);
  /// Panics unless the range lies within the array's `rows`.
  Validity slice_validity(size_t offset, size_t length, size_t rows) const;

  Validity validity_;
};

template <class T>
class MutableArray;

/// Fixed-width values: int16_t, int32_t, int64_t, float, double or MonthDayNano.
template <class T>
class Array : public ArrayBase {
 public:
  using value_type = T;

  Array() = default;
  explicit Array(Buffer<T> values, Validity validity = {})
      : ArrayBase(std::move(validity), values.size()), values_(std::move(values)) {}

  size_t len() const { return values_.size(); }
  std::span<const T> values() const { return values_.span(); }
  const Buffer<T>& buffer() const { return values_; }
  const T* view() const { return values_.data(); }
  T operator[](size_t row) const { return values_[row]; }

  Array slice(size_t offset, size_t length) const {
    Validity validity = slice_validity(offset, length, len());
    return Array(values_.slice(offset, length), std::move(validity));
  }
  /// The same values under another validity.
  Array with_validity(Validity validity) const { return Array(values_, std::move(validity)); }

 private:
  friend class MutableArray<T>;
  Buffer<T> values_;
};

/// One bit per row.
template <>
class Array<bool> : public ArrayBase {
 public:
  using value_type = bool;

  Array() = default;
  explicit Array(Bitmap values, Validity validity = {})
      : ArrayBase(std::move(validity), values.len()), values_(std::move(values)) {}

  size_t len() const { return values_.len(); }
  const Bitmap& values() const { return values_; }
  Bitmap::View view() const { return values_.view(); }
  bool operator[](size_t row) const { return values_[row]; }
  /// The rows that are true and not NULL: those that a filter keeps.
  Bitmap true_rows() const { return null_count() == 0 ? values_ : values_ & *validity_; }

  Array slice(size_t offset, size_t length) const;
  Array with_validity(Validity validity) const { return Array(values_, std::move(validity)); }

 private:
  friend class MutableArray<bool>;
  Bitmap values_;
};

/// Byte strings: row i is the bytes from offset i up to offset i + 1. A slice keeps the whole byte buffer, so the first
/// offset need not be 0. `kBufferSlack` bytes are readable past the end of every row.
template <>
class Array<std::string_view> : public ArrayBase {
 public:
  using value_type = std::string_view;

  struct View {
    const int32_t* offsets = nullptr;
    const char* bytes = nullptr;
    std::string_view operator[](size_t row) const {
      return {bytes + offsets[row], static_cast<size_t>(offsets[row + 1] - offsets[row])};
    }
  };

  Array() = default;
  /// There is one offset more than rows. The caller guarantees that they are not negative and never decrease.
  Array(Buffer<int32_t> offsets, Buffer<char> bytes, Validity validity = {});

  size_t len() const { return offsets().size() - 1; }
  std::span<const int32_t> offsets() const { return offsets_.empty() ? kNoRows : offsets_.span(); }
  /// The whole byte buffer, including what lies outside a slice.
  std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }
  /// The bytes of this array's own rows, back to back.
  std::string_view row_bytes() const {
    return {bytes_.data() + offsets().front(), static_cast<size_t>(offsets().back() - offsets().front())};
  }
  View view() const { return {offsets_.data(), bytes_.data()}; }
  std::string_view operator[](size_t row) const { return view()[row]; }

  Array slice(size_t offset, size_t length) const;
  Array with_validity(Validity validity) const;

 private:
  friend class MutableArray<std::string_view>;
  static constexpr int32_t kNoRows[] = {0};

  Buffer<int32_t> offsets_;  // May be empty without rows, so that an empty array allocates nothing.
  Buffer<char> bytes_;
};

using BooleanArray = Array<bool>;
using BinaryArray = Array<std::string_view>;
template <class T>
using PrimitiveArray = Array<T>;

}  // namespace velmora
