/*
 * Holds the parts of the field-table reader that do not depend on the structure's type, so they
 * need not be templates.
 */
#include "json/fields.h"

#include <algorithm>

namespace velmora::json::detail {

Status check_shape(const Value& in, std::string_view type_name, size_t field_count) {
  if (in.is(Value::Kind::Object)) return {};
  if (!in.is(Value::Kind::Array)) return in.invalid_type(fmt::format("struct {}", type_name));
  // The caller indexes the array by field position, so the length must match exactly; even an
  // optional field needs its place, if only as null.
  if (in.items().size() != field_count) {
    return in.error(fmt::format("invalid length {}, expected struct {} with {} element{}", in.items().size(), type_name,
                                field_count, field_count == 1 ? "" : "s"));
  }
  return {};
}

size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) - names.begin();
}

}  // namespace velmora::json::detail
