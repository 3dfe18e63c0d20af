// UTF-8 validation, for text that is about to enter JSON or has come from a peer.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// The length of the longest prefix that is well-formed: no overlong forms, surrogates or values above U+10FFFF.
size_t valid_utf8_prefix(std::string_view text);

inline bool is_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

/// The text with U+FFFD in place of every byte that belongs to no well-formed sequence.
std::string to_utf8_lossy(std::string_view text);

}  // namespace velmora
