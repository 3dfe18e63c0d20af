#include "decimal_text.h"

#include <algorithm>
#include <charconv>

namespace velmora::host {

DecimalText::DecimalText(std::string_view text) {
  negative = take_char(text, '-');
  if (!negative) take_char(text, '+');
  integer = take_digits(text);
  if (take_char(text, '.')) fraction = take_digits(text);
  is_whole_text = text.empty() && !(integer.empty() && fraction.empty());
  while (take_char(integer, '0')) continue;
}

int64_t DecimalText::fraction_at(size_t scale) const {
  const std::string_view digits = fraction.substr(0, scale);
  int64_t value = 0;
  for (const char digit : digits) value = value * 10 + (digit - '0');
  return value * kPowersOfTen[scale - digits.size()];
}

my_decimal DecimalText::to_words(size_t integer_digits, size_t fraction_digits) const {
  my_decimal decimal{negative, static_cast<unsigned>(integer_digits), static_cast<unsigned>(fraction_digits)};
  size_t place = words_for_digits(integer_digits) * kDigitsPerWord - integer.size();
  for (const std::string_view digits : {integer, fraction.substr(0, fraction_digits)}) {
    for (const char digit : digits) {
      const int64_t weight = kPowersOfTen[kDigitsPerWord - 1 - place % kDigitsPerWord];
      decimal.buf[place++ / kDigitsPerWord] += static_cast<int32_t>((digit - '0') * weight);
    }
  }
  decimal.sign &= std::ranges::any_of(decimal.buf, std::identity{});
  return decimal;
}

std::string fixed_text(double number) {
  std::array<char, 400> text;
  return {text.data(), std::to_chars(text.begin(), text.end(), number, std::chars_format::fixed).ptr};
}

}  // namespace velmora::host
