// Keeps the passwords of database URLs out of log lines and error texts.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// One URL, with or without its scheme, with "***" for what stands between the ':' after the user and the last '@'.
std::string mask_url_password(std::string_view url);

/// The same for every scheme://user:password@host in a text, such as JSON that may be malformed or cut off. In doubt,
/// more is hidden rather than less.
std::string mask_passwords(std::string_view text);

}  // namespace velmora
