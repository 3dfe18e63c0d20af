// Hexadecimal digits in text, as percent-encoding and JSON escapes write bytes.
#pragma once

#include <string_view>

namespace velmora {

/// The value of a hexadecimal digit, or -1.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The byte that the first two characters stand for, as "4a" for 0x4A; -1 unless both are hexadecimal digits.
constexpr int hex_byte(std::string_view digits) {
  const int high = digits.size() >= 2 ? hex_digit(digits[0]) : -1;
  const int low = high >= 0 ? hex_digit(digits[1]) : -1;
  return low >= 0 ? high * 16 + low : -1;
}

}  // namespace velmora
