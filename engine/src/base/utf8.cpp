/*
 * Checks UTF-8 one sequence at a time. Both public functions rest on sequence_length(), which
 * needs non-empty text, and the loop in valid_utf8_prefix() sees to that.
 */
#include "base/utf8.h"

#include <bit>
#include <cstdint>

namespace velmora {
namespace {

/// The length of the well-formed sequence that `text` starts with, or 0.
size_t sequence_length(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text.front());
  const size_t length = std::countl_one(lead);
  if (length == 0) return 1;
  // One leading 1 bit marks a continuation byte, which cannot start a sequence.
  if (length == 1 || length > 4 || length > text.size()) return 0;

  // For E2 82 AC the length is 3, so the mask is 0x0F and the result 0x20AC.
  char32_t code_point = lead & (0x7F >> length);
  for (const char byte : text.substr(1, length - 1)) {
    if ((byte & 0xC0) != 0x80) return 0;
    code_point = code_point << 6 | (byte & 0x3F);
  }
  // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below 0x80.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool is_surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  return code_point >= kSmallest[length] && code_point <= 0x10FFFF && !is_surrogate ? length : 0;
}

}  // namespace

size_t valid_utf8_prefix(std::string_view text) {
  size_t valid = 0;
  while (valid < text.size()) {
    const size_t length = sequence_length(text.substr(valid));
    if (length == 0) break;
    valid += length;
  }
  return valid;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string clean;
  // Dropping a single byte per round gives two stray bytes two marks.
  for (size_t valid = 0; (valid = valid_utf8_prefix(text)) < text.size(); text.remove_prefix(valid + 1)) {
    clean.append(text, 0, valid).append("\uFFFD");
  }
  return clean.append(text);
}

}  // namespace velmora
