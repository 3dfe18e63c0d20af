// The working form of a DECIMAL: a number of any precision, held as base-10000 digits and without a display scale.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/scope.h"
#include "typ/decimal/byte_form.h"

namespace velmora {

class Value;

/// A view of a canonical byte form, so equal numbers have equal `raw()` bytes. It owns
/// nothing: it lives as long as the bytes it was read from, or until the Scope that it was computed in is reset.
///
/// NaN is an ordinary value, above all numbers. A result whose weight does not fit 16 bits is an error.
class Decimal {
 public:
  /// Zero.
  constexpr Decimal() : raw_("\0\0\0\0", 4) {}
  static constexpr Decimal nan() { return Decimal({"\2\0\0\0", 4}); }

  /// Reads a byte form in place. Panics on a length that none has.
  static Decimal from_bytes(std::string_view bytes) {
    if (!DecimalBytes(bytes).has_valid_length()) [[unlikely]] {
      panic_malformed();
    }
    return Decimal(bytes);
  }
  /// Panics on a value of another type.
  static Decimal from_value(const Value& value);

  /// Reads an optional sign, digits and an optional point, or "NaN" in any case. A text without digits is zero.
  static Result<Decimal> from_str(Scope& scope, std::string_view text);
  /// Reads the host's decimal record: base-10^9 words on either side of the point.
  static Decimal from_my_decimal(bool negative, std::span<const int32_t> integer_words,
                                 std::span<const int32_t> fraction_words, Scope& scope);
  /// `coefficient` / 10^`scale`, for a scale of 0 to 10000.
  static Decimal from_scaled(__int128 coefficient, int scale, Scope& scope);
  static Decimal from_i32(int32_t value, Scope& scope) { return from_scaled(value, 0, scope); }
  static Decimal from_i64(int64_t value, Scope& scope) { return from_scaled(value, 0, scope); }
  /// The shortest number that reads back as the same float. An infinity is an error.
  static Result<Decimal> from_f32(float value, Scope& scope);
  static Result<Decimal> from_f64(double value, Scope& scope);

  /// Sums, differences and products are exact.
  static Result<Decimal> add(Decimal a, Decimal b, Scope& scope);
  static Result<Decimal> sub(Decimal a, Decimal b, Scope& scope);
  static Result<Decimal> mul(Decimal a, Decimal b, Scope& scope);
  /// Keeps at least 16 significant digits, more for long operands, and at most 1000 fraction places.
  static Result<Decimal> div(Decimal a, Decimal b, Scope& scope);

  std::strong_ordering partial_cmp(Decimal other) const;
  std::strong_ordering operator<=>(Decimal other) const { return partial_cmp(other); }
  bool operator==(Decimal other) const { return raw_ == other.raw_; }

  /// Borrows the same bytes as this Decimal.
  Value to_value() const;
  /// Positional notation, without an exponent or trailing fraction zeros.
  std::string to_char_vec() const;

  std::string_view raw() const { return raw_; }
  /// -1, 0, 1 or NUMERIC_NAN.
  int sign() const { return DecimalBytes(raw_).sign(); }
  /// The power of 10000 of the first digit.
  int weight() const { return DecimalBytes(raw_).weight(); }
  int digit_count() const { return static_cast<int>(DecimalBytes(raw_).digit_count()); }
  int digit(int index) const { return DecimalBytes(raw_).digit(index); }
  /// The power of 10000 of the last digit.
  int lowest_weight() const { return weight() - digit_count() + 1; }
  bool is_zero() const { return sign() == 0; }
  bool is_nan() const { return sign() == NUMERIC_NAN; }

 private:
  constexpr explicit Decimal(std::string_view raw) : raw_(raw) {}
  [[noreturn]] static void panic_malformed();

  std::string_view raw_;
};

/// The order of the absolute values of two numbers that are neither zero nor NaN.
inline std::strong_ordering compare_magnitudes(Decimal a, Decimal b) {
  if (a.weight() != b.weight()) return a.weight() <=> b.weight();
  for (int i = 0; i < a.digit_count() && i < b.digit_count(); ++i) {
    if (a.digit(i) != b.digit(i)) return a.digit(i) <=> b.digit(i);
  }
  return a.digit_count() <=> b.digit_count();
}

inline std::strong_ordering Decimal::partial_cmp(Decimal other) const {
  if (sign() != other.sign()) return sign() <=> other.sign();
  return sign() < 0 ? compare_magnitudes(other, *this) : compare_magnitudes(*this, other);
}

/// The exact Decimal of any signed or unsigned integer of up to 64 bits, or of a signed one of 128.
inline Decimal into_decimal(__int128 value, Scope& scope) { return Decimal::from_scaled(value, 0, scope); }

}  // namespace velmora
