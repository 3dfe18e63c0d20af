// A JSON document that can be edited, also into what the engine's own writers would never produce.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace velmora::fuzz {

struct JsonTree {
  using Kind = json::Value::Kind;

  static std::optional<JsonTree> parse(std::string_view text);
  std::string to_string() const;

  /// The first member of this name, or null.
  const JsonTree* member(std::string_view name) const;

  Kind kind = Kind::Null;
  std::string text;  // the content of a string; a number, true or false as it is written
  std::vector<JsonTree> items;
  std::string key;  // counts only inside an object
};

}  // namespace velmora::fuzz
