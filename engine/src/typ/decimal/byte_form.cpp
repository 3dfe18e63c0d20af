/*
 * Validates and normalises the base-10000 byte form and converts it to and from scaled integers.
 * The length is tested before any word is read, because the accessors of DecimalBytes check no
 * bounds. Encoding peels digits off the low end in split_digits while the form wants the highest
 * first, so each encode_scaled overload reverses them in its own way. Decoding accumulates from
 * the highest digit into an int64_t and returns nothing once a step overflows.
 */
#include "typ/decimal/byte_form.h"

#include <utility>

namespace velmora {
namespace {

// `out` may be unaligned, hence the copy. Both values are cut to 16 bits, so they must already be
// in range.
void write_header(char* out, int sign, int weight) {
  const int16_t words[] = {static_cast<int16_t>(sign), static_cast<int16_t>(weight)};
  std::memcpy(out, words, sizeof words);
}

std::string with_header(int sign, int weight, std::string_view digits) {
  std::string bytes(kDecimalHeaderBytes, '\0');
  write_header(bytes.data(), sign, weight);
  return bytes.append(digits);
}

/// Takes the lowest base-10000 digit off `magnitude` when only `places` (0 to 3, 0 meaning all) of that digit's places
/// lie within the scale. Each case divides by a constant, which is a multiplication.
template <class Unsigned>
unsigned take_lowest_digit(Unsigned& magnitude, int places) {
  // Moves the places taken to the top of the digit: 12345 at scale 1 is 1234.5, so the remainder 5
  // becomes 5 * (10000 / 10) = 5000 and 1234 stays behind.
  const auto take = [&magnitude](unsigned divisor) {
    const auto low = static_cast<unsigned>(magnitude % divisor);
    magnitude /= divisor;
    return low * (kDecimalBase / divisor);
  };
  switch (places) {
    case 1: return take(10);
    case 2: return take(100);
    case 3: return take(1000);
    default: return take(kDecimalBase);
  }
}

/// Calls `emit` with each digit of the canonical form of `magnitude` (not 0), least significant first, and returns the
/// weight.
template <class Unsigned, class Emit>
int split_digits(Unsigned magnitude, int scale, Emit emit) {
  // The weight of the lowest digit is minus the scale in whole digits, rounded up: scale 5 starts
  // at -2.
  int weight = -((scale + kDecimalBasePlaces - 1) / kDecimalBasePlaces);
  unsigned digit = take_lowest_digit(magnitude, scale % kDecimalBasePlaces);
  // Drops zero digits at the low end. A magnitude of 0 would never leave this loop.
  for (; digit == 0; ++weight) digit = take_lowest_digit(magnitude, 0);
  emit(digit);
  for (; magnitude != 0; ++weight) emit(take_lowest_digit(magnitude, 0));
  return weight;
}

/// How many of the four places of a digit remain without its trailing zeros, and the digit cut to them.
std::pair<int, int> significant_places(int digit) {
  // 1200 gives 2 places and 12; 1230 gives 3 places and 123.
  if (digit % 100 == 0) return digit % 1000 == 0 ? std::pair(1, digit / 1000) : std::pair(2, digit / 100);
  return digit % 10 == 0 ? std::pair(3, digit / 10) : std::pair(4, digit);
}

/// value = value * factor + addend; false on overflow.
bool multiply_add(int64_t& value, int64_t factor, int64_t addend) {
  // After an overflow `value` holds a wrapped result, so callers must drop it.
  return !__builtin_mul_overflow(value, factor, &value) && !__builtin_add_overflow(value, addend, &value);
}

}  // namespace

std::expected<std::string, std::string_view> canonical_decimal(std::string_view bytes) {
  const DecimalBytes form(bytes);
  if (!form.has_valid_length()) return std::unexpected("its length must be even and at least 4");
  if (form.sign() < -1 || form.sign() > NUMERIC_NAN) return std::unexpected("its sign must be -1, 0, 1 or 2");
  for (size_t i = 0; i < form.digit_count(); ++i) {
    if (form.digit(i) < 0 || form.digit(i) >= kDecimalBase) return std::unexpected("its digits must be 0 to 9999");
  }
  if (form.sign() == NUMERIC_NAN) return with_header(NUMERIC_NAN, 0, {});

  size_t first = 0;
  size_t end = form.digit_count();
  while (first < end && form.digit(first) == 0) ++first;
  while (first < end && form.digit(end - 1) == 0) --end;
  if (form.sign() == 0 || first == end) return with_header(0, 0, {});

  // Each leading zero digit dropped lowers the weight by one: digits 0, 5 at weight 3 become 5 at
  // weight 2. Trailing zeros leave it alone, so only the lower bound can be crossed.
  const int64_t weight = form.weight() - static_cast<int64_t>(first);
  if (weight < INT16_MIN) return std::unexpected("its weight is out of range");
  return with_header(form.sign(), static_cast<int>(weight),
                     bytes.substr(kDecimalHeaderBytes + 2 * first, 2 * (end - first)));
}

bool is_canonical_decimal(std::string_view bytes) {
  const DecimalBytes form(bytes);
  if (!form.has_valid_length()) return false;
  const size_t count = form.digit_count();
  // Without digits only zero and NaN are possible, and `digit(0)` below would read past the end.
  if (count == 0) return form.weight() == 0 && (form.sign() == 0 || form.sign() == NUMERIC_NAN);
  for (size_t i = 0; i < count; ++i) {
    if (form.digit(i) < 0 || form.digit(i) >= kDecimalBase) return false;
  }
  return (form.sign() == 1 || form.sign() == -1) && form.digit(0) != 0 && form.digit(count - 1) != 0;
}

size_t encode_scaled(int64_t unscaled, int scale, char* out) {
  if (unscaled == 0) {
    write_header(out, 0, 0);
    return kDecimalHeaderBytes;
  }
  // At most six digits: shifting them through a register puts them in order without a pass through memory.
  unsigned __int128 digits = 0;
  size_t size = kDecimalHeaderBytes;
  const auto bits = static_cast<uint64_t>(unscaled);
  // Negating the unsigned bits also works for the most negative integer, whose absolute value no
  // int64_t holds.
  const int weight = split_digits(unscaled < 0 ? -bits : bits, scale, [&](unsigned digit) {
    // The digit emitted last is the most significant; it ends in the low 16 bits, which
    // little-endian memory puts first.
    digits = digits << 16 | digit;
    size += 2;
  });
  write_header(out, unscaled < 0 ? -1 : 1, weight);
  // Copies all 16 bytes even for a single digit, so `out` needs its full room; the excess lies
  // beyond the returned size.
  std::memcpy(out + kDecimalHeaderBytes, &digits, sizeof digits);
  return size;
}

size_t encode_scaled(__int128 unscaled, int scale, char* out) {
  // Zero always takes this path, so split_digits below never sees it.
  if (const auto narrow = static_cast<int64_t>(unscaled); narrow == unscaled) return encode_scaled(narrow, scale, out);
  // Filled from the back, since digits arrive lowest first. The 39 places of the largest value
  // need at most 11 of the 14 slots.
  std::array<int16_t, (kScaledDecimalBytes - kDecimalHeaderBytes) / 2> digits{};
  size_t first = digits.size();
  const auto bits = static_cast<unsigned __int128>(unscaled);
  const int weight = split_digits(unscaled < 0 ? -bits : bits, scale,
                                  [&](unsigned digit) { digits[--first] = static_cast<int16_t>(digit); });
  const size_t digit_bytes = 2 * (digits.size() - first);
  write_header(out, unscaled < 0 ? -1 : 1, weight);
  std::memcpy(out + kDecimalHeaderBytes, &digits[first], digit_bytes);
  return kDecimalHeaderBytes + digit_bytes;
}

std::optional<ScaledDecimal> decode_scaled(std::string_view bytes) {
  // A seventh digit would make the unscaled number at least 10^21, beyond an int64_t.
  constexpr size_t kMaxDigits = 6;
  const DecimalBytes form(bytes);
  if (!form.has_valid_length() || form.sign() == NUMERIC_NAN || form.digit_count() > kMaxDigits) return std::nullopt;
  if (form.digit_count() == 0) return ScaledDecimal{};

  // The digits are signed as they are added, so that the most negative integer fits too.
  const int64_t sign = form.sign() < 0 ? -1 : 1;
  const size_t last = form.digit_count() - 1;
  int64_t unscaled = 0;
  for (size_t i = 0; i < last; ++i) {
    if (!multiply_add(unscaled, kDecimalBase, sign * form.digit(i))) return std::nullopt;
  }
  // Only the significant places of the last digit are added, which gives the least scale: 1234,
  // 5000 at weight 0 becomes 1234 * 10 + 5 = 12345 at scale 1.
  const auto [places, last_digit] = significant_places(form.digit(last));
  if (!multiply_add(unscaled, power_of_ten(places), sign * last_digit)) return std::nullopt;

  const int scale = (static_cast<int>(last) - form.weight() - 1) * kDecimalBasePlaces + places;
  if (scale > kMaxDecimalScale || scale < -kMaxDecimalScale) return std::nullopt;
  if (scale >= 0) return ScaledDecimal{unscaled, scale};
  // A negative scale means trailing integer zeros, which are multiplied back in: 120 is first read
  // as 12 at scale -1.
  if (!multiply_add(unscaled, power_of_ten(-scale), 0)) return std::nullopt;
  return ScaledDecimal{unscaled, 0};
}

std::optional<int64_t> decode_scaled(std::string_view bytes, int scale) {
  std::optional<ScaledDecimal> number = decode_scaled(bytes);
  // The decoded scale is the least possible, so a larger one means that places would be lost.
  if (!number || number->scale > scale) return std::nullopt;
  if (!multiply_add(number->unscaled, power_of_ten(scale - number->scale), 0)) return std::nullopt;
  return number->unscaled;
}

}  // namespace velmora
