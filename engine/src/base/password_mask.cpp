#include "base/password_mask.h"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

constexpr size_t kNone = std::string_view::npos;

/// Undoes the JSON escapes that could disguise the delimiters of a URL.
std::string unescape_delimiters(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> kEscapes[] = {
      {R"(\\)", R"(\\)"}, {R"(\/)", "/"},     {R"(\u002f)", "/"}, {R"(\u002F)", "/"},
      {R"(\u003a)", ":"}, {R"(\u003A)", ":"}, {R"(\u0040)", "@"}};
  std::string plain;
  plain.reserve(text.size());
  for (size_t backslash = 0; (backslash = text.find('\\')) != kNone;) {
    plain.append(text, 0, backslash);
    text.remove_prefix(backslash);
    const auto* escape = std::ranges::find_if(kEscapes, [&](const auto& e) { return text.starts_with(e.first); });
    const bool known = escape != std::end(kEscapes);
    plain += known ? escape->second : "\\";
    text.remove_prefix(known ? escape->first.size() : 1);
  }
  return plain.append(text);
}

/// Where the JSON string that `text` starts inside of ends. A stray quote in mid-password does not count.
size_t end_of_string(std::string_view text) {
  for (size_t at = 0; (at = text.find_first_of("\"\\", at)) != kNone; ++at) {
    if (text[at] == '\\') {
      ++at;
      continue;
    }
    const size_t next = text.find_first_not_of(" \t\r\n", at + 1);
    if (next == kNone || std::string_view(",}]").contains(text[next])) return at;
  }
  return kNone;
}

std::string mask_after_colon(std::string_view address, size_t password_end) {
  const size_t colon = address.find(':');
  if (password_end == kNone || colon >= password_end) return std::string(address);
  return std::string(address.substr(0, colon + 1)).append("***").append(address.substr(password_end));
}

}  // namespace

std::string mask_url_password(std::string_view url) {
  const size_t first_colon = url.find(':');
  const size_t address = first_colon != kNone && url.substr(first_colon).starts_with("://") ? first_colon + 3 : 0;
  return std::string(url.substr(0, address)) + mask_after_colon(url.substr(address), url.substr(address).rfind('@'));
}

std::string mask_passwords(std::string_view text) {
  const std::string plain = unescape_delimiters(text);
  std::string_view rest = plain;
  std::string masked;
  for (size_t scheme_end = 0; (scheme_end = rest.find("://")) != kNone;) {
    masked.append(rest, 0, scheme_end + 3);
    rest.remove_prefix(scheme_end + 3);

    const size_t end = end_of_string(rest);
    const std::string_view url = rest.substr(0, end);
    rest.remove_prefix(url.size());

    // A text that is cut off before the host has no '@' yet.
    masked += mask_after_colon(url, end == kNone && !url.contains('@') ? url.size() : url.rfind('@'));
  }
  return masked.append(rest);
}

}  // namespace velmora
