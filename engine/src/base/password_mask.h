// Keeps the passwords of database URLs out of log lines and error texts.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// The text with "***" for the password of every scheme://user:password@host in it. The text may be a bare URL or
/// JSON, also malformed or cut off; in doubt, more is hidden rather than less.
std::string mask_passwords(std::string_view text);

}  // namespace velmora
