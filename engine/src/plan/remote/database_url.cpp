#include "plan/remote/database_url.h"

#include <charconv>

#include "base/hex.h"

namespace velmora {
namespace {

std::unexpected<Error> invalid(std::string_view reason) { return internal_error("invalid database URL: {}", reason); }

/// Takes what follows the first `separator` off the text, and the separator too.
std::string_view cut_tail(std::string_view& text, char separator) {
  const size_t at = text.find(separator);
  if (at == text.npos) return {};
  return std::exchange(text, text.substr(0, at)).substr(at + 1);
}

template <class T>
bool read_number(std::string_view digits, T& number, int base) {
  const auto [end, failure] = std::from_chars(digits.begin(), digits.end(), number, base);
  return failure == std::errc{} && end == digits.end();
}

Result<std::string> percent_decoded(std::string_view text) {
  std::string decoded;
  for (size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<uint8_t>(text[at]);
    if (const int encoded = byte == '%' ? hex_byte(text.substr(at + 1)) : -1; encoded >= 0) {
      byte = static_cast<uint8_t>(encoded);
      at += 2;
    }
    if (byte == 0) return invalid("it holds a NUL");
    decoded.push_back(static_cast<char>(byte));
  }
  return decoded;
}

Result<bool> read_flag(std::string_view value) {
  if (value != "true" && value != "false") return invalid("an option is neither true nor false");
  return value == "true";
}

Status read_options(std::string_view query, DatabaseUrl& url) {
  while (!query.empty()) {
    std::string_view name = query;
    query = cut_tail(name, '&');
    const std::string value = TRY(percent_decoded(cut_tail(name, '=')));
    if (name == "require_ssl") {
      url.require_ssl = TRY(read_flag(value));
    } else if (name == "verify_ca") {
      url.verify_ca = TRY(read_flag(value));
    } else if (name == "ssl_ca") {
      url.ssl_ca = value;
    } else if (name == "compress") {
      url.compress = TRY(read_flag(value));
    } else {
      return invalid("the options are require_ssl, verify_ca, ssl_ca and compress");
    }
  }
  url.require_ssl |= !url.ssl_ca.empty();
  return {};
}

Status read_address(std::string_view host, DatabaseUrl& url) {
  std::string_view port;
  if (host.starts_with('[')) {
    host.remove_prefix(1);
    std::string_view after = cut_tail(host, ']');
    port = cut_tail(after, ':');
  } else {
    port = cut_tail(host, ':');
  }
  if (!port.empty() && !read_number(port, url.port, 10)) return invalid("the port is not a number up to 65535");
  url.host = TRY(percent_decoded(host));
  if (url.host.empty()) return invalid("it names no host");
  return {};
}

}  // namespace

Result<DatabaseUrl> DatabaseUrl::parse(std::string_view url) {
  constexpr std::string_view kScheme = "mysql://";
  if (!url.starts_with(kScheme)) return invalid("it does not begin with mysql://");
  url.remove_prefix(kScheme.size());

  // The credentials and the address end where the path or the options begin, so that an '@' there, as in a file name,
  // moves neither. A password may hold an '@' of its own; '/' and '?' it must encode.
  std::string_view authority = url.substr(0, url.find_first_of("/?"));
  std::string_view rest = url.substr(authority.size());
  DatabaseUrl parsed;
  if (const size_t at = authority.rfind('@'); at != authority.npos) {
    std::string_view user = authority.substr(0, at);
    parsed.password = TRY(percent_decoded(cut_tail(user, ':')));
    parsed.user = TRY(percent_decoded(user));
    authority.remove_prefix(at + 1);
  }
  TRY(read_options(cut_tail(rest, '?'), parsed));
  if (!rest.empty()) parsed.database = TRY(percent_decoded(rest.substr(1)));
  TRY(read_address(authority, parsed));
  return parsed;
}

}  // namespace velmora
