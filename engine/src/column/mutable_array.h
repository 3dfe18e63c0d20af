// The growable twins of the arrays, for code that produces a column row by row and knows its layout. A NULL row takes
// a zero or empty slot. `freeze` hands the rows over without copying and leaves the builder empty and reusable.
#pragma once

#include "column/array.h"

namespace velmora {

/// The validity of a growing array. It has no bitmap until it is given a NULL or another bitmap.
class MutableValidity {
 public:
  MutableValidity() = default;
  explicit MutableValidity(Validity validity);

  // Valid rows are not recorded as they come, so appending a value costs nothing here. Instead, each operation is told
  // the row it is about and first fills the gap.
  void set_null(size_t first_row, size_t count = 1);
  void extend(size_t first_row, const Bitmap& valid) { valid_up_to(first_row).extend(valid); }
  Validity freeze(size_t rows);

 private:
  MutableBitmap& valid_up_to(size_t row);

  std::optional<MutableBitmap> bits_;
};

template <class T>
class MutableArray {
  static constexpr bool kIsBits = std::is_same_v<T, bool>;

 public:
  using value_type = T;
  using Values = std::conditional_t<kIsBits, MutableBitmap, MutableBuffer<T>>;

  MutableArray() = default;
  explicit MutableArray(Array<T> array)
      : values_(std::move(array.values_).into_mut()), validity_(std::move(array.validity_)) {}

  size_t len() const {
    if constexpr (kIsBits) {
      return values_.len();
    } else {
      return values_.size();
    }
  }
  /// Makes room for `additional` more rows.
  void reserve(size_t additional) { values_.reserve(additional); }

  void push(T value) { values_.push(value); }
  void push_null() { extend_nulls(1); }
  void extend_constant(size_t count, T value) { values_.extend_constant(count, value); }
  void extend_nulls(size_t count) {
    validity_.set_null(len(), count);
    extend_constant(count, T{});
  }

  /// For bulk appends. Rows added to `values` are valid unless `validity` is told otherwise.
  Values& values() { return values_; }
  MutableValidity& validity() { return validity_; }

  Array<T> freeze() {
    Validity validity = validity_.freeze(len());
    return Array<T>(values_.freeze(), std::move(validity));
  }

 private:
  Values values_;
  MutableValidity validity_;
};

/// Holds at most 2^31 - 1 bytes; every append panics rather than go beyond.
template <>
class MutableArray<std::string_view> {
 public:
  using value_type = std::string_view;

  MutableArray() = default;
  explicit MutableArray(BinaryArray array);

  size_t len() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
  /// Makes room for `additional` more rows, and for `bytes` more bytes in them.
  void reserve(size_t additional, size_t bytes = 0);

  void push(std::string_view value) {
    push_with(value.size(), [value](char* out) { return value.copy(out, value.size()); });
  }
  /// Appends a row in place: `write(out)` puts at most `max_size` bytes at `out` and returns how many count.
  template <class Write>
  void push_with(size_t max_size, Write write) {
    const size_t start = bytes_.size();
    bytes_.reserve(max_size);
    const size_t size = write(bytes_.data() + start);
    check_total(start + size);
    bytes_.grow(size);
    grow_offsets(1)[0] = static_cast<int32_t>(start + size);
  }
  void push_null() { extend_nulls(1); }
  void extend_constant(size_t count, std::string_view value);
  void extend_nulls(size_t count);

  /// Appends the bytes of every row of `source`, but not its validity.
  void extend_bytes(const BinaryArray& source);
  /// Appends rows that lie one after the other from `bytes` on. `offsets` has one entry more than there are rows.
  void extend_packed(std::span<const int32_t> offsets, const char* bytes);
  /// Appends `value_at(i)` for each i below `count`, asking twice for each. The values must lie in column buffers:
  /// short ones are copied as whole words, which reads into the slack.
  template <class ValueAt>
  void extend_padded(size_t count, ValueAt value_at) {
    size_t end = bytes_.size();
    for (size_t row = 0; int32_t& offset : grow_offsets(count)) {
      end += value_at(row++).size();
      offset = static_cast<int32_t>(end);
    }
    check_total(end);
    if (end == bytes_.size()) return;
    char* out = bytes_.grow(end - bytes_.size()).data();
    for (size_t row = 0; row < count; ++row) {
      const std::string_view value = value_at(row);
      if (value.size() <= kBufferSlack) [[likely]] {
        std::memcpy(out, value.data(), kBufferSlack);
      } else {
        std::memcpy(out, value.data(), value.size());
      }
      out += value.size();
    }
  }
  MutableValidity& validity() { return validity_; }

  BinaryArray freeze();

 private:
  static void check_total(size_t bytes) {
    if (bytes > INT32_MAX) [[unlikely]]
      offset_overflow();
  }
  [[noreturn]] static void offset_overflow();

  std::span<int32_t> grow_offsets(size_t count) {
    if (offsets_.empty()) [[unlikely]]
      offsets_.push(0);
    return offsets_.grow(count);
  }

  MutableBuffer<int32_t> offsets_;  // Empty, or ending in the size of `bytes_`.
  MutableBuffer<char> bytes_;
  MutableValidity validity_;
};

using MutableBooleanArray = MutableArray<bool>;
using MutableBinaryArray = MutableArray<std::string_view>;
template <class T>
using MutablePrimitiveArray = MutableArray<T>;

/// Copy on write: the growable form of `array`. It takes over the buffers that nobody else holds and copies the others.
template <class T>
MutableArray<T> cow_into_mut(Array<T> array) {
  return MutableArray<T>(std::move(array));
}

}  // namespace velmora
