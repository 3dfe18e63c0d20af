// Numbers in positional notation, the common ground of every conversion that must not pass through a double.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "host/datum.h"

namespace velmora::host {

inline constexpr auto kPowersOfTen = [] {
  std::array<int64_t, kMaxScaledDigits + 1> powers{1};
  for (size_t i = 1; i < powers.size(); ++i) powers[i] = 10 * powers[i - 1];
  return powers;
}();

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// Removes the digits at the start of `text` and gives them.
inline std::string_view take_digits(std::string_view& text) {
  size_t count = 0;
  while (count < text.size() && is_digit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

/// Removes `c` from the start of `text` if it is there.
inline bool take_char(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

/// The number that a text begins with; 0 if there is none.
struct DecimalText {
  explicit DecimalText(std::string_view text);

  /// The first `scale` digits of the fraction as an integer, `scale` being at most 18.
  int64_t fraction_at(size_t scale) const;
  /// Whether the fraction has a digit other than 0 after the first `scale`.
  bool is_finer_than(size_t scale) const { return fraction.find_first_not_of('0', scale) != std::string_view::npos; }
  /// Cut or padded to so many digits on either side of the point; the integer part must fit.
  my_decimal to_words(size_t integer_digits, size_t fraction_digits) const;

  bool negative = false;
  /// Without leading zeros.
  std::string_view integer;
  std::string_view fraction;
  /// The text is this number and nothing else.
  bool is_whole_text = false;
};

/// The shortest text without an exponent that reads back as `number`.
std::string fixed_text(double number);

}  // namespace velmora::host
