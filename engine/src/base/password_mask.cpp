#include "base/password_mask.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/hex.h"

namespace velmora {
namespace {

constexpr size_t kNone = std::string_view::npos;

/// Undoes the JSON escapes that could disguise the delimiters of a URL or the name of an option: "\/" and "\u00XY" of
/// any printable character but the quote and the backslash, which keep the strings where they are.
std::string unescape_delimiters(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t backslash = 0; (backslash = text.find('\\')) != kNone;) {
    plain.append(text, 0, backslash);
    text.remove_prefix(backslash);
    const int byte = text.starts_with(R"(\u00)") ? hex_byte(text.substr(4)) : -1;
    if (text.starts_with(R"(\/)")) {
      plain += '/';
      text.remove_prefix(2);
    } else if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      plain += static_cast<char>(byte);
      text.remove_prefix(6);
    } else {
      // An escaped backslash goes whole, so that what follows it is not read as an escape.
      const size_t length = text.starts_with(R"(\\)") ? 2 : 1;
      plain.append(text, 0, length);
      text.remove_prefix(length);
    }
  }
  return plain.append(text);
}

/// Whether an option's name, percent-decoded, is "password" in any case.
bool names_password(std::string_view name) {
  constexpr std::string_view kPassword = "password";
  size_t matched = 0;
  for (size_t at = 0; at < name.size(); ++at, ++matched) {
    int byte = static_cast<unsigned char>(name[at]);
    if (byte == '%' && hex_byte(name.substr(at + 1)) >= 0) {
      byte = hex_byte(name.substr(at + 1));
      at += 2;
    }
    if (matched == kPassword.size() || std::tolower(byte) != kPassword[matched]) return false;
  }
  return matched == kPassword.size();
}

/// "***" for the value of each option named "password": "?password=VALUE" or "&password=VALUE", up to the next '&'.
std::string mask_password_options(std::string_view url) {
  std::string masked;
  size_t at = 0;
  while ((at = url.find_first_of("?&")) != kNone) {
    const size_t name_end = url.find_first_of("?&=", at + 1);
    if (name_end == kNone || url[name_end] != '=' || !names_password(url.substr(at + 1, name_end - at - 1))) {
      masked.append(url, 0, at + 1);
      url.remove_prefix(at + 1);
      continue;
    }
    masked.append(url, 0, name_end + 1).append("***");
    url.remove_prefix(std::min(url.find('&', name_end), url.size()));
  }
  return masked.append(url);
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
std::string mask_cut_off(std::string_view original) {
  if (original.contains('@')) return mask_url_password(original);
  const std::string options_masked = mask_password_options(original);
  const std::string_view url = options_masked;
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

std::string mask_url_password(std::string_view original) {
  // The options go first, so that an '@' in a password there does not move the end of the user's password.
  const std::string options_masked = mask_password_options(original);
  const std::string_view url = options_masked;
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
