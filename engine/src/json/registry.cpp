/*
 * Keeps the readers of a family by tag and dispatches on the tag found in the object. Registration
 * fills the map, reading looks up the tag and passes the whole object on, and writing puts the tag
 * ahead of the object's own fields.
 */
#include "json/registry.h"

#include <algorithm>

#include "base/panic.h"

namespace velmora::json::detail {

void UntypedRegistry::add(std::string_view tag, Reader reader) {
  // A repeated tag leaves the map unchanged and fails the check.
  check(readers_.emplace(tag, std::move(reader)).second, "tag {} is registered twice", tag);
}

std::vector<std::string_view> UntypedRegistry::tags() const {
  std::vector<std::string_view> all;
  all.reserve(readers_.size());
  for (const auto& [tag, reader] : readers_) all.emplace_back(tag);
  return all;
}

Result<std::shared_ptr<const Tagged>> UntypedRegistry::read(const Value& in) const {
  if (!in.is(Value::Kind::Object)) return in.invalid_type(fmt::format("an object with the tag `{}`", tag_key_));
  // The first tag decides. To the member's reader a second one is an unknown key like any other.
  const auto tag = std::ranges::find(in.items(), tag_key_, &Value::key);
  if (tag == in.items().end()) return in.missing_field(tag_key_);
  if (!tag->is(Value::Kind::String)) return tag->invalid_type("variant identifier");
  const auto entry = readers_.find(tag->text());
  // The error is placed at the tag's value and is given the registered tags.
  if (entry == readers_.end()) return tag->unknown_variant(tag->text(), tags());
  return entry->second(in);
}

void UntypedRegistry::write(Writer& out, const Tagged& object) const {
  out.begin_object(object.tag());
  // In debug form the tag already serves as the object's name.
  if (!out.is_debug()) {
    out.key(tag_key_);
    out.string(object.tag());
  }
  object.write_fields(out);
  out.end_object();
}

}  // namespace velmora::json::detail
