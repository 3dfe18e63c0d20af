#include "plan/remote/placeholders.h"

#include <algorithm>

namespace velmora {
namespace {

bool starts_name(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool continues_name(char c) { return starts_name(c) || (c >= '0' && c <= '9'); }

size_t length_through(std::string_view text, std::string_view end, size_t from) {
  const size_t at = text.find(end, from);
  return at == text.npos ? text.size() : at + end.size();
}

/// A doubled quote needs no care: it reads as two literals in a row.
size_t quoted_length(std::string_view text) {
  size_t at = 1;
  while (at < text.size() && text[at] != text.front()) at += text[at] == '\\' ? 2 : 1;
  return std::min(at + 1, text.size());
}

/// The length of the literal, identifier or comment at the start of the text; 1 for anything else.
size_t opaque_length(std::string_view text) {
  if (text.starts_with('\'') || text.starts_with('"')) return quoted_length(text);
  if (text.starts_with('`')) return length_through(text, "`", 1);
  if (text.starts_with("/*")) return length_through(text, "*/", 2);
  const bool is_dash_comment =
      text.starts_with("--") && (text.size() == 2 || static_cast<unsigned char>(text[2]) <= ' ');
  return is_dash_comment || text.starts_with('#') ? length_through(text, "\n", 1) : 1;
}

}  // namespace

std::string with_positional_placeholders(std::string_view query) {
  std::string positional;
  for (size_t length = 0; !query.empty(); query.remove_prefix(length)) {
    if (query.size() > 1 && query[0] == ':' && starts_name(query[1])) {
      length = std::find_if_not(query.begin() + 1, query.end(), continues_name) - query.begin();
      positional += '?';
    } else {
      length = opaque_length(query);
      positional += query.substr(0, length);
    }
  }
  return positional;
}

}  // namespace velmora
