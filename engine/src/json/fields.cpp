#include "json/fields.h"

namespace velmora::json::detail {

Result<FieldCursor> FieldCursor::open(const Value& in, std::string_view type_name, size_t field_count) {
  if (in.is(Value::Kind::Object)) return FieldCursor(in);
  if (!in.is(Value::Kind::Array)) return in.invalid_type(fmt::format("struct {}", type_name));
  if (in.items().size() != field_count) {
    return in.error(fmt::format("invalid length {}, expected struct {} with {} element{}", in.items().size(), type_name,
                                field_count, field_count == 1 ? "" : "s"));
  }
  return FieldCursor(in);
}

Result<const Value*> FieldCursor::next(std::string_view name, bool required) {
  if (in_->is(Value::Kind::Array)) return &in_->items()[position_++];
  const Value* member = TRY(in_->member(name));
  if (member == nullptr && required) return in_->missing_field(name);
  return member;
}

}  // namespace velmora::json::detail
