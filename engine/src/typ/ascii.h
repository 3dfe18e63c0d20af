// Scans over text that take eight bytes at a time and never read outside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmora {

/// A word with `byte` in each of its eight places.
constexpr uint64_t repeated_byte(uint8_t byte) { return 0x0101010101010101ULL * byte; }

inline uint64_t load_text_word(const char* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline bool is_ascii(std::string_view text) {
  uint64_t bits = 0;
  if (text.size() < 8) {
    for (const char byte : text) bits |= static_cast<uint8_t>(byte);
  } else {
    for (size_t at = 0; at + 8 < text.size(); at += 8) bits |= load_text_word(text.data() + at);
    bits |= load_text_word(text.data() + text.size() - 8);
  }
  return (bits & repeated_byte(0x80)) == 0;
}

/// The length in bytes of the run of identical ASCII words that both texts begin with.
inline size_t common_ascii_words(std::string_view a, std::string_view b) {
  size_t at = 0;
  for (const size_t common = std::min(a.size(), b.size()); at + 8 <= common; at += 8) {
    const uint64_t word = load_text_word(a.data() + at);
    if (word != load_text_word(b.data() + at) || (word & repeated_byte(0x80)) != 0) break;
  }
  return at;
}

}  // namespace velmora
