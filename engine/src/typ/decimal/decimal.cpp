// Conversions into and out of Decimal.
#include "typ/decimal/decimal.h"

#include <fmt/format.h>
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/panic.h"
#include "typ/decimal/digit_run.h"
#include "typ/value.h"

namespace velmora {
namespace {

// 131072 places are 32768 digits, whose first has weight 32767, the highest that 16 bits hold.
constexpr size_t kMaxIntegerPlaces = 131072;
constexpr int kHostWordPlaces = 9;

/// Regroups decimal places, most significant first, into base-10000 digits that are aligned on the point.
class DigitPacker {
 public:
  /// The point follows the first `integer_places` of the `places`, or lies that far outside them.
  DigitPacker(int64_t integer_places, size_t places, Scope& scope)
      : weight_((integer_places - 1) >> 2),
        pending_places_(static_cast<int>(-integer_places & 3)),
        run_((pending_places_ + places + 3) / kDecimalBasePlaces, scope) {}

  // Fewer than four places are pending between calls, so even a nine-place word keeps `pending_`
  // below 10^12. With nothing pending, 123456789 stores 1234 and 5678 and leaves 9 as one pending
  // place. `value` must have no more than `places` places.
  void push(uint32_t value, int places) {
    pending_ = pending_ * power_of_ten(places) + value;
    pending_places_ += places;
    while (pending_places_ >= kDecimalBasePlaces) {
      pending_places_ -= kDecimalBasePlaces;
      run_.digits()[count_++] = static_cast<int16_t>(pending_ / power_of_ten(pending_places_));
      pending_ %= power_of_ten(pending_places_);
    }
  }

  void push_characters(std::string_view digits) {
    for (const char digit : digits) push(digit - '0', 1);
  }

  // Fills the last digit with zeros on the right, so a final 5 alone is stored as 5000. Padding
  // zeros at either end are removed by `strip`, which also reports a weight out of range.
  Result<Decimal> finish(bool negative) && {
    if (pending_places_ > 0) push(0, kDecimalBasePlaces - pending_places_);
    return std::move(run_).strip(negative ? -1 : 1, weight_);
  }

 private:
  // The weight of the first digit, before zeros are stripped. Five integer places give weight 1.
  int64_t weight_;
  int64_t pending_ = 0;
  // Starts with the zero places that align the first digit on the point: 12345 starts with 3 and
  // is split into 0001 and 2345.
  int pending_places_;
  DigitRun run_;
  size_t count_ = 0;
};

/// Reads checked digits around an optional point, times 10^`exponent`.
Result<Decimal> pack_text(bool negative, std::string_view number, int exponent, Scope& scope) {
  // The point, if present, is counted in the size given to the packer. That reserves at most one
  // digit too many, which stays zero and is stripped.
  const std::string_view integer = number.substr(0, number.find('.'));
  DigitPacker packer(std::ssize(integer) + exponent, number.size(), scope);
  packer.push_characters(integer);
  // Skips the point. Without one, `integer` is the whole text, and the bound keeps `substr` from
  // starting past the end.
  packer.push_characters(number.substr(std::min(integer.size() + 1, number.size())));
  return std::move(packer).finish(negative);
}

// Works on the value's own type, because the shortest digits of a float differ from those of the
// same value widened to double.
template <std::floating_point Float>
Result<Decimal> from_float(Float value, Scope& scope) {
  if (std::isnan(value)) return Decimal::nan();
  if (std::isinf(value)) return internal_error("cannot convert infinity to numeric");
  // The fixed format would spell out the binary value of a large float instead of its shortest digits.
  char text[32];
  char* const end = std::to_chars(text, std::end(text), std::abs(value), std::chars_format::scientific).ptr;
  const char* const mark = std::find(text, end, 'e');
  int exponent = 0;
  // `from_chars` accepts a minus sign but no plus sign, so the plus is stepped over.
  std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, exponent);
  return pack_text(value < 0, {text, mark}, exponent, scope);
}

}  // namespace

void Decimal::panic_malformed() { panic("assertion failed: s.len().is_even() && s.len() >= 2"); }

Decimal Decimal::from_value(const Value& value) {
  if (value.type() != ColumnType::DECIMAL) panic("cannot convert {} to decimal", value.debug_string());
  // Only the length is checked here, not the digits.
  return from_bytes(value.unwrap_decimal());
}

Value Decimal::to_value() const { return Value::of<ColumnType::DECIMAL>(raw_); }

Result<Decimal> Decimal::from_str(Scope& scope, std::string_view text) {
  // NaN takes no sign: "-nan" fails the character test below.
  if (text.size() == 3 && strncasecmp(text.data(), "nan", 3) == 0) return nan();
  const bool negative = text.starts_with('-');
  const std::string_view number = text.substr(negative || text.starts_with('+') ? 1 : 0);
  if (number.find_first_not_of("0123456789.") != std::string_view::npos || std::ranges::count(number, '.') > 1) {
    return internal_error("invalid input syntax for type decimal: {}", text);
  }
  // Without a point the whole length counts, as do leading zeros. The test comes before any digits
  // are allocated.
  if (std::min(number.find('.'), number.size()) > kMaxIntegerPlaces) {
    return internal_error("out of range integral type conversion attempted");
  }
  return pack_text(negative, number, 0, scope);
}

Decimal Decimal::from_my_decimal(bool negative, std::span<const int32_t> integer_words,
                                 std::span<const int32_t> fraction_words, Scope& scope) {
  // Each word stands for nine places, leading zeros included, so an integer word 1234 is pushed as
  // 000001234.
  DigitPacker packer(kHostWordPlaces * std::ssize(integer_words),
                     kHostWordPlaces * (integer_words.size() + fraction_words.size()), scope);
  for (const int32_t word : integer_words) packer.push(word, kHostWordPlaces);
  for (const int32_t word : fraction_words) packer.push(word, kHostWordPlaces);
  return unwrap(std::move(packer).finish(negative));
}

Decimal Decimal::from_scaled(__int128 coefficient, int scale, Scope& scope) {
  // The full room is allocated for short results too, because the encoder may write past the
  // length it returns.
  char* const bytes = scope.allocate_array<char>(kScaledDecimalBytes).data();
  return Decimal({bytes, encode_scaled(coefficient, scale, bytes)});
}

Result<Decimal> Decimal::from_f32(float value, Scope& scope) { return from_float(value, scope); }

Result<Decimal> Decimal::from_f64(double value, Scope& scope) { return from_float(value, scope); }

std::string Decimal::to_char_vec() const {
  if (is_nan()) return "Nan";
  // Positions outside the stored digits read as zero, which fills the gaps on both sides of the
  // point.
  const auto digit_at = [&](int position) {
    return position <= weight() && position >= lowest_weight() ? digit(weight() - position) : 0;
  };
  std::string text = sign() < 0 ? "-" : "";
  const int highest = std::max(weight(), 0);
  // Both bounds include position 0, so 0.00005, a single digit 5000 at weight -2, gets its "0" and
  // a group "0000" before the 5000. Zero has no digits and prints as "0".
  const int lowest = std::min(lowest_weight(), 0);
  text.reserve(kDecimalBasePlaces * (highest - lowest + 1) + 2);
  // The first group goes without padding; the later ones need all four places, or 10000 * 1 + 5
  // would print as "15".
  fmt::format_to(std::back_inserter(text), "{}", digit_at(highest));
  for (int position = highest - 1; position >= lowest; --position) {
    if (position == -1) text += '.';
    fmt::format_to(std::back_inserter(text), "{:04}", digit_at(position));
  }
  // Trims only when there is a fraction; otherwise 1000 would lose its zeros.
  if (lowest < 0) text.erase(text.find_last_not_of('0') + 1);
  return text;
}

}  // namespace velmora
