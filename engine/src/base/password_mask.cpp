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
    if (next == kNone || std::string_view(",:}])").contains(text[next])) return at;
  }
  return kNone;
}

/// The first quote at or after `from` that opens a string of JSON or of a debug form, rather than standing inside one.
size_t start_of_string(std::string_view text, size_t from) {
  for (size_t at = from; (at = text.find('"', at)) != kNone; ++at) {
    const size_t before = text.find_last_not_of(" \t\r\n", at == 0 ? kNone : at - 1);
    if (at == 0 || before == kNone || std::string_view("{[,:(").contains(text[before])) return at;
  }
  return kNone;
}

/// Where the user of a URL begins: after "://", or at the start if the URL is written without it.
size_t start_of_address(std::string_view url) {
  const size_t scheme_end = url.find("://");
  const size_t at = url.find_first_of(":@");
  return scheme_end != kNone && scheme_end == at ? scheme_end + 3 : 0;
}

std::string mask_after_colon(std::string_view address, size_t password_end) {
  const size_t colon = address.find(':');
  if (password_end == kNone || colon >= password_end) return std::string(address);
  return std::string(address.substr(0, colon + 1)).append("***").append(address.substr(password_end));
}

/// A URL that is cut off before its host has no '@' yet, so all after the user's ':' may be password.
std::string mask_cut_off(std::string_view url) {
  if (url.contains('@')) return mask_url_password(url);
  const size_t address = start_of_address(url);
  return std::string(url.substr(0, address)) + mask_after_colon(url.substr(address), url.size() - address);
}

/// Free text, where a URL ends at white space.
std::string mask_words(std::string_view text) {
  std::string masked;
  for (size_t at = 0; at < text.size();) {
    const size_t space = std::min(text.find_first_of(" \t\r\n", at), text.size());
    masked += mask_url_password(text.substr(at, space - at));
    const size_t word = std::min(text.find_first_not_of(" \t\r\n", space), text.size());
    masked.append(text, space, word - space);
    at = word;
  }
  return masked;
}

}  // namespace

std::string mask_url_password(std::string_view url) {
  const size_t address = start_of_address(url);
  return std::string(url.substr(0, address)) + mask_after_colon(url.substr(address), url.substr(address).rfind('@'));
}

std::string mask_passwords(std::string_view text) {
  const std::string plain = unescape_delimiters(text);
  const std::string_view rest = plain;
  std::string masked;
  for (size_t at = 0; at < rest.size();) {
    const size_t open = start_of_string(rest, at);
    masked += mask_words(rest.substr(at, open - at));
    if (open == kNone) break;

    const std::string_view content = rest.substr(open + 1);
    const size_t end = end_of_string(content);
    masked += '"';
    if (end == kNone) return masked += mask_cut_off(content);
    masked += mask_url_password(content.substr(0, end));
    masked += '"';
    at = open + end + 2;
  }
  return masked;
}

}  // namespace velmora
