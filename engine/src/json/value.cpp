/*
 * Finds object members and builds the error texts that readers of a parsed document return. The
 * other builders only phrase a message, with describe() naming the value that was met, and pass it
 * to error(), which adds this value's own position. Strings and unknown names go through
 * mask_passwords on their way into a message.
 */
#include "json/value.h"

#include <fmt/format.h>

#include "base/password_mask.h"

namespace velmora::json {

// The scan goes on after a match because a second one must be refused; that error carries the
// position of the later member. Absence is a null pointer, not an error, so callers test for it.
// The pointer leads into items_ and lasts no longer than those.
Result<const Value*> Value::member(std::string_view name) const {
  const Value* found = nullptr;
  for (const Value& item : items_) {
    if (item.key_ != name) continue;
    if (found != nullptr) return item.error(fmt::format("duplicate field `{}`", name));
    found = &item;
  }
  return found;
}

std::unexpected<Error> Value::error(std::string_view message) const {
  return internal_error("{} at line {} column {}", message, line_, column_);
}

std::unexpected<Error> Value::invalid_type(std::string_view expected) const {
  return error(fmt::format("invalid type: {}, expected {}", describe(), expected));
}

std::unexpected<Error> Value::invalid_value(std::string_view expected) const {
  return error(fmt::format("invalid value: {}, expected {}", describe(), expected));
}

std::unexpected<Error> Value::missing_field(std::string_view name) const {
  return error(fmt::format("missing field `{}`", name));
}

namespace {

/// "`a`", "`a` or `b`", "one of `a`, `b`, `c`", or "none".
std::string expected_names(std::span<const std::string_view> known) {
  if (known.empty()) return "none";
  // The outer format supplies the first and last backtick, the separator those in between.
  const bool is_list = known.size() > 2;
  return fmt::format("{}`{}`", is_list ? "one of " : "", fmt::join(known, is_list ? "`, `" : "` or `"));
}

}  // namespace

std::unexpected<Error> Value::unknown_variant(std::string_view name, std::span<const std::string_view> known) const {
  return error(fmt::format("unknown variant `{}`, expected {}", mask_passwords(name), expected_names(known)));
}

std::unexpected<Error> Value::unknown_field(std::span<const std::string_view> known) const {
  return error(fmt::format("unknown field `{}`, expected {}", mask_passwords(key_), expected_names(known)));
}

std::string Value::describe() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return fmt::format("boolean `{}`", text_);
    case Kind::Number:
      // Judged by spelling, not by value: 5 is an integer, while 5.0 and 5e0 are floating point.
      return fmt::format("{} `{}`", text_.find_first_of(".eE") == text_.npos ? "integer" : "floating point", text_);
    case Kind::String: return fmt::format("string {:?}", mask_passwords(text_));
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  std::unreachable();
}

}  // namespace velmora::json
