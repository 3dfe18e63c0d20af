// Text under a named collation: its order, and the byte strings that stand for it in hash keys and sort entries.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ctype_lib/ctype_lib.h"

namespace velmora {

/// Immutable, shared by all threads, and never destroyed. Any bytes are accepted as text, valid or not.
class Collation {
 public:
  /// Null when no collation has that name. Takes a lock: look it up once per node or column, not per row.
  static const Collation* get_collation(std::string_view name);

  Collation(const Collation&) = delete;
  Collation& operator=(const Collation&) = delete;

  /// Negative, zero or positive as `a` sorts before, with or after `b`.
  int compare(std::string_view a, std::string_view b) const {
    return compares_bytes_ ? compare_bytes(a, b) : compare_weights(a, b);
  }

  bool equal(std::string_view a, std::string_view b) const {
    if (!compares_bytes_) return compare_weights(a, b) == 0;
    return significant(a) == significant(b) || (traits_.utf8 && compare_bytes(a, b) == 0);
  }

  /// The image of a text: two texts have the same image exactly when they compare equal. When `compares_bytes()`, it
  /// lies within `text` unless the text holds a character in a second form; else, and then, it lies in `buffer`, which
  /// grows as needed and is meant to be reused from row to row.
  std::string_view image(std::string_view text, std::string& buffer) const;

  /// Fills `prefix` so that a text that sorts before another never has the greater prefix under memcmp, and equal
  /// texts have equal prefixes. Returns true when the prefix holds the whole text: two such texts with equal prefixes
  /// compare equal.
  bool sort_prefix(std::string_view text, std::span<uint8_t> prefix) const;

  /// Whether the text matches a LIKE pattern. `LikePattern` is faster for many texts.
  bool like(std::string_view text, std::string_view pattern) const;

  /// Whether texts are ordered by their bytes, but for trailing spaces under PAD SPACE.
  bool compares_bytes() const { return compares_bytes_; }

  const CollationTraits& traits() const { return traits_; }
  CHARSET_INFO* charset() const { return charset_; }

 private:
  class ImageWriter;

  explicit Collation(CHARSET_INFO* charset);
  void derive_codes();

  std::string_view significant(std::string_view text) const {
    while (traits_.pad_space && text.ends_with(' ')) text.remove_suffix(1);
    return text;
  }

  uint8_t code(char byte) const { return codes_[static_cast<uint8_t>(byte)]; }
  static bool is_continuation(int byte) { return (byte & 0xC0) == 0x80; }
  int compare_bytes(std::string_view a, std::string_view b) const;
  /// The length of the well-formed character of more than one byte that starts there, else 0.
  size_t character_length(std::string_view text, size_t at) const;
  /// Whether, in UTF-8, the bytes where the texts first differ order them as the library does.
  bool bytes_decide(std::string_view a, std::string_view b, size_t common) const;
  /// The library's order of two texts that differ first at `common` where bytes do not settle it.
  int compare_from_character(std::string_view a, std::string_view b, size_t common) const;
  /// Writes what fits of the UTF-8 text as comparison reads it: each character in its usual form, and each byte that is
  /// no part of one after a 0xFF. Returns the length of all of it, or some length past the room when it does not fit.
  size_t write_as_read(std::string_view text, std::span<uint8_t> out) const;
  /// The UTF-8 text with each character in its usual form, in `buffer` where some character is not.
  std::string_view with_long_leads(std::string_view text, std::string& buffer) const;
  int compare_weights(std::string_view a, std::string_view b) const;
  bool translate(std::string_view text, uint8_t* codes) const;

  CHARSET_INFO* charset_;
  CollationTraits traits_;
  bool compares_bytes_;

  /// Most text needs no call into the library: a byte that is a whole character with a single weight has a one-byte
  /// code here, ordered as the weights are. Every other byte has 0.
  std::array<uint8_t, 256> codes_{};
  /// The distinct weights of those bytes, ascending, where the library's weights take two bytes; else empty.
  std::basic_string<char16_t> coded_weights_;
  /// The sort key of a space, where trailing spaces leave trailing copies of it that do not count; else empty.
  std::string pad_weight_;
  /// What stands in a sort prefix after the end of the image.
  uint8_t fill_ = 0;
};

}  // namespace velmora
