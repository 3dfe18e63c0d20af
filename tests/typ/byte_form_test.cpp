/*
 * Checks the conversion between scaled integers and the decimal byte form: a sign, a weight and
 * base-10000 digits, each a 16-bit word. Encoded numbers are compared with bytes built from
 * printed digits, then decoded again. Values that are malformed, too large or too finely divided
 * must give no result.
 */
#include "typ/decimal/byte_form.h"

#include <fmt/format.h>

#include <random>

#include "support/matchers.h"

namespace velmora::test {
namespace {

std::string words(const std::vector<int16_t>& list) {
  return {reinterpret_cast<const char*>(list.data()), 2 * list.size()};
}

template <class Integer>
std::string encoded(Integer unscaled, int scale) {
  // encode_scaled fills the buffer and returns how many bytes it used, which becomes the length of
  // the string.
  std::vector<char> out(kScaledDecimalBytes);
  return {out.data(), encode_scaled(unscaled, scale, out.data())};
}

/// Goes through the printed digits, so it shares no arithmetic with the encoder.
std::string encoded_through_text(__int128 unscaled, int scale) {
  constexpr int kFractionDigits = 10;
  // The forced plus sign means that one character can be dropped for either sign, with no negation
  // that could overflow. Zeros then bring the number to 40 fraction digits, so scale may be at
  // most 40.
  std::string digits = fmt::format("{:+}", unscaled).substr(1) + std::string(4 * kFractionDigits - scale, '0');
  std::vector<int16_t> list = {static_cast<int16_t>(unscaled < 0 ? -1 : 1), 0};
  digits.insert(0, (4 - digits.size() % 4) % 4, '0');
  for (size_t i = 0; i < digits.size(); i += 4) list.push_back(static_cast<int16_t>(std::stoi(digits.substr(i, 4))));
  // For 12345678 at scale 3 there are 45 digits, padded to 48 or 12 groups: 0001, 2345, 6780 and
  // zeros. The weight is 12 - 1 - 10 = 1, and canonical_decimal drops the zero groups.
  list[1] = static_cast<int16_t>(std::ssize(digits) / 4 - 1 - kFractionDigits);
  return canonical_decimal(words(list)).value();
}

TEST(ByteForm, ScaledIntegersEncodeCanonicallyAndDecodeBack) {
  EXPECT_EQ(encoded(int64_t{12345678}, 3), words({1, 1, 1, 2345, 6780}));

  std::mt19937_64 random(1);
  std::vector<int64_t> numbers = {0, 1, -1, INT64_MAX, INT64_MIN};
  for (int i = 0; i < 300; ++i) {
    // Dividing and multiplying by a power of ten leaves up to nine trailing zeros, and the shift
    // varies the magnitude.
    const int64_t round = power_of_ten(i % 10);
    numbers.push_back((static_cast<int64_t>(random()) >> (random() % 60)) / round * round);
  }
  for (const int64_t number : numbers) {
    for (int scale = 0; scale <= kMaxDecimalScale; ++scale) {
      SCOPED_TRACE(fmt::format("{} at scale {}", number, scale));
      const std::string bytes = encoded(number, scale);
      ASSERT_EQ(bytes, encoded_through_text(number, scale));
      ASSERT_EQ(decode_scaled(bytes, scale), number);
      const ScaledDecimal least = decode_scaled(bytes).value();
      // Without a requested scale the decoder picks the smallest one, so a trailing zero may
      // remain only at scale 0.
      ASSERT_TRUE(least.scale == 0 || least.unscaled % 10 != 0);

      // Two 64-bit factors give at most 2 to the power 126, which fits.
      const __int128 wide = static_cast<__int128>(number) * numbers[random() % numbers.size()];
      ASSERT_EQ(encoded(wide, 2 * scale), encoded_through_text(wide, 2 * scale));
    }
  }
}

TEST(ByteForm, WhatDoesNotFitDoesNotDecode) {
  const __int128 past_largest = static_cast<__int128>(INT64_MAX) + 1;
  // Among these, {1} has no weight, and {1, 4, 1000} is 1000 * 10000^4 = 10^19, above INT64_MAX.
  for (const std::string& bytes : {words({NUMERIC_NAN, 0}), words({1}), encoded(past_largest, 0), words({1, 4, 1000}),
                                   encoded(int64_t{1}, 19), words({1, INT16_MAX, 1}), words({1, INT16_MIN, 1})}) {
    EXPECT_FALSE(decode_scaled(bytes)) << testing::PrintToString(bytes);
  }
  // 1.5 is no whole number at scale 0, and 10 at scale 18 would need 10^19.
  EXPECT_FALSE(decode_scaled(encoded(int64_t{15}, 1), 0));
  EXPECT_FALSE(decode_scaled(encoded(int64_t{10}, 0), 18));
}

}  // namespace
}  // namespace velmora::test
