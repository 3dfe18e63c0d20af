// Keeps the passwords of database URLs out of log lines and error texts.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// One URL, with or without "scheme://", with "***" for what stands between the first ':' of its user part and the last
/// '@'. Written without "//", as in "mysql:user:password@host", the scheme counts as the user, so the user is hidden
/// too. The value of an option named "password" in any case, percent-encoded or not, as in "?password=VALUE&...", is
/// "***" as well, up to the next '&'.
std::string mask_url_password(std::string_view url);

/// The same for every user:password@ and password option, whatever stands before them, in each string of JSON or of a
/// debug form that may be malformed or cut off, and in each word of the text between the strings. In doubt, more is
/// hidden rather than less.
std::string mask_passwords(std::string_view text);

}  // namespace velmora
