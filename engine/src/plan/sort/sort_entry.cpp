/*
 * Fills the segment of one key in all entries of a block, column by column. RadixEncoder turns a
 * value into bytes, while Segments finds each row's place, sets the flag and inverts the value for
 * a descending key. NULL rows come last, because the path for fixed-size values writes them like
 * any other and store_nulls then overwrites them. The writers do not test the segment's size, so
 * check_segment_size must have accepted the item before.
 */
#include "plan/sort/sort_entry.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/panic.h"
#include "typ/collation.h"
#include "typ/decimal/decimal.h"

namespace velmora {
namespace {

using Bytes = std::span<uint8_t>;

constexpr int64_t kNanosPerDay = 86'400'000'000'000;

template <std::unsigned_integral T>
constexpr T kTopBit = T{1} << (std::numeric_limits<T>::digits - 1);

template <std::unsigned_integral T>
void put_big_endian(T code, uint8_t* out) {
  // The swap is unconditional, which presumes a little-endian machine. There 0x0102 is stored as
  // 01 02, and memcmp meets the high byte first.
  code = std::byteswap(code);
  std::memcpy(out, &code, sizeof code);
}

void complement(Bytes bytes) {
  for (uint8_t& byte : bytes) byte = ~byte;
}

/// The unsigned integer that orders as the value does.
struct RadixEncoder {
  static uint8_t encode(bool value) { return value ? 1 : 0; }

  template <std::signed_integral T>
  static auto encode(T value) {
    using Code = std::make_unsigned_t<T>;
    // Flipping the sign bit moves the negative numbers below the others: for 16 bits, -1 becomes
    // 0x7FFF, 0 becomes 0x8000 and 1 becomes 0x8001.
    return static_cast<Code>(static_cast<Code>(value) ^ kTopBit<Code>);
  }

  /// NaN above infinity, and the two zeros equal.
  template <std::floating_point T, class Code = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>
  static Code encode(T value) {
    if (std::isnan(value)) return std::numeric_limits<Code>::max();
    const Code bits = value == 0 ? 0 : std::bit_cast<Code>(value);
    // The bits of a negative number grow with its magnitude, so all are inverted; the others only
    // get the top bit. As floats, -2 gives 0x3FFFFFFF, -1 gives 0x407FFFFF, 0 gives 0x80000000 and
    // 1 gives 0xBF800000.
    return value < 0 ? ~bits : bits | kTopBit<Code>;
  }

  /// Only the whole days fit.
  static uint32_t encode(MonthDayNano interval) {
    // The division cuts toward zero, so 12 hours and -12 hours both give day 0, and lengths
    // outside the range tie at its ends. The order is never reversed, and such ties are left to
    // the comparison of full lengths.
    return encode(
        static_cast<int32_t>(std::clamp<__int128>(interval_length(interval) / kNanosPerDay, INT32_MIN, INT32_MAX)));
  }

  /// The sign, with NaN above all; the weight; as many digits as fit. A negative number has all but its sign inverted.
  static void encode(Decimal number, Bytes out) {
    // Places without a digit keep these zeros and so rank below a stored digit, as even the digit
    // 0 is written as 80 00.
    std::ranges::fill(out, 0);
    out[0] = static_cast<uint8_t>(number.sign() + 1);
    put_big_endian(encode(static_cast<int16_t>(number.weight())), &out[1]);
    // Sign and weight take 3 bytes and each digit 2, so 16 bytes hold 6 digits.
    const int digits = std::min(number.digit_count(), static_cast<int>((out.size() - 3) / 2));
    for (int i = 0; i < digits; ++i) put_big_endian(encode(static_cast<int16_t>(number.digit(i))), &out[3 + 2 * i]);
    if (number.sign() < 0) complement(out.subspan(1));
  }

  static void encode(std::string_view text, const Collation* collation, Bytes out) {
    if (collation != nullptr) {
      collation->sort_prefix(text, out);
    } else {
      // Without a collation the bytes themselves count, cut or padded with zeros: in 4 bytes "ab"
      // is 61 62 00 00. Texts that differ only beyond the segment tie.
      std::fill(std::ranges::copy(text.substr(0, out.size()), out.begin()).out, out.end(), 0);
    }
  }
};

/// The segments of one key in the entries of a block.
class Segments {
 public:
  // Values get flag 1 if NULL goes first, and 0 otherwise; NULL gets the opposite. The flag is not
  // inverted for a descending key, so the direction does not move NULL. A prefix_size of 0 would
  // wrap around here.
  Segments(const SortItem& item, uint8_t* first, size_t entry_size)
      : first_(first),
        entry_size_(entry_size),
        value_size_(item.prefix_size - 1),
        value_flag_(item.nullfirst ? 1 : 0),
        descending_(item.direction == SortDirection::SortbyDesc) {}

  template <class T>
  void store_fixed(const Array<T>& array) const {
    using Code = decltype(RadixEncoder::encode(T{}));
    const Code mask = descending_ ? std::numeric_limits<Code>::max() : 0;
    const auto values = array.view();
    uint8_t* segment = first_;
    for (size_t row = 0, rows = array.len(); row < rows; ++row, segment += entry_size_) {
      segment[0] = value_flag_;
      put_big_endian<Code>(RadixEncoder::encode(values[row]) ^ mask, segment + 1);
    }
  }

  /// `encode(value, bytes)` is called for the rows that are not NULL.
  template <class T, class Encode>
  void store_prefixes(const Array<T>& array, Encode encode) const {
    for (size_t row = 0; row < array.len(); ++row) {
      if (!array.is_valid(row)) continue;
      const Bytes value = flag(row, value_flag_);
      encode(array[row], value);
      if (descending_) complement(value);
    }
  }

  // The zeros replace whatever was written for the row, so all NULLs of a key have the same
  // segment and tie.
  void store_nulls(const Bitmap& validity) const {
    validity.for_each_unset([&](size_t row) { std::ranges::fill(flag(row, value_flag_ ^ 1), 0); });
  }

 private:
  /// Sets a row's flag and gives the bytes after it.
  Bytes flag(size_t row, uint8_t value) const {
    uint8_t* segment = first_ + row * entry_size_;
    segment[0] = value;
    return {segment + 1, value_size_};
  }

  uint8_t* first_;
  size_t entry_size_;
  size_t value_size_;
  uint8_t value_flag_;
  bool descending_;
};

}  // namespace

void check_segment_size(const SortItem& item) {
  visit_native(item.col_type, [&]<class T>() {
    if constexpr (std::is_same_v<T, std::string_view>) {
      // Flag, sign, weight and two digits take 1 + 1 + 2 + 4 = 8 bytes, the least for a DECIMAL.
      check(item.col_type != ColumnType::DECIMAL || item.prefix_size >= 8, "assertion failed: item.prefix_size >= 8");
      check(item.prefix_size >= 1, "assertion failed: item.prefix_size >= 1");
    } else {
      // Fixed-size values are written whole without regard to prefix_size, so it must match
      // exactly: 9 for a double, 5 for an interval.
      constexpr size_t kSize = 1 + sizeof(RadixEncoder::encode(T{}));
      check(item.prefix_size == kSize, "assertion failed: the prefix_size of a key of type {} is {}, not {}",
            item.col_type, kSize, item.prefix_size);
    }
  });
}

void store_radix_sorting_data(const Column& column, const SortItem& item, const Collation* collation, uint8_t* first,
                              size_t entry_size) {
  check(column.atttype() == item.col_type, "assertion failed: a sort key of type {} is given a column of type {}",
        item.col_type, column.atttype());
  const Segments segments(item, first, entry_size);
  if (const ScaledDecimalArray* decimals = column.scaled()) {
    // Going through the ordinary decimal form gives these cells the same bytes as equal numbers in
    // columns that are not scaled.
    segments.store_prefixes(decimals->unscaled(), [scale = decimals->scale()](int64_t unscaled, Bytes out) {
      char cell[kScaledDecimalBytes];
      RadixEncoder::encode(Decimal::from_bytes({cell, encode_scaled(unscaled, scale, cell)}), out);
    });
  } else if (item.col_type == ColumnType::DECIMAL) {
    segments.store_prefixes(column.as_binary(), [](std::string_view cell, Bytes out) {
      RadixEncoder::encode(Decimal::from_bytes(cell), out);
    });
  } else {
    column.visit([&]<class T>(const Array<T>& array) {
      if constexpr (std::is_same_v<T, std::string_view>) {
        segments.store_prefixes(array,
                                [&](std::string_view text, Bytes out) { RadixEncoder::encode(text, collation, out); });
      } else {
        segments.store_fixed(array);
      }
    });
  }
  if (column.validity()) segments.store_nulls(*column.validity());
}

__int128 interval_length(MonthDayNano interval) {
  // The sum is widened before it is multiplied, since 64 bits of nanoseconds end at about 292
  // years. One month and 30 days come out equal.
  return (__int128{interval.month} * 30 + interval.day) * kNanosPerDay + interval.ns;
}

}  // namespace velmora
