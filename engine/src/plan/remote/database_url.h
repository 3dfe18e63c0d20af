// Where another MySQL server is, and how to log in:
//
//   mysql://user:password@host:port/database?option=value&...
//
// Every part is percent-decoded, and all but the host may be left out. User, password and host end at the first '/' or
// '?', so a password must encode those two. The options are require_ssl=true,
// verify_ca=false (take any certificate), ssl_ca=FILE (trust these authorities) and compress=true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace velmora {

struct DatabaseUrl {
  /// The error never quotes the URL. An unknown option is refused, so that a typing error cannot switch TLS off.
  static Result<DatabaseUrl> parse(std::string_view url);

  std::string user;
  std::string password;
  std::string host;
  uint16_t port = 3306;
  std::string database;
  bool require_ssl = false;
  bool verify_ca = true;
  std::string ssl_ca;
  bool compress = false;
};

}  // namespace velmora
