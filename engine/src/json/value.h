// A parsed JSON document. It keeps what strict readers need: member order, repeated keys, the exact digits of numbers,
// and the position of every value for error texts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace velmora::json {

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Number, String, Array, Object };

  Kind kind() const { return kind_; }
  bool is(Kind kind) const { return kind_ == kind; }

  /// The content of a string; a number, true or false as it was written.
  const std::string& text() const { return text_; }
  /// The elements of an array, or the members of an object in document order.
  std::span<const Value> items() const { return items_; }
  /// The name under which this value stands in its object.
  const std::string& key() const { return key_; }

  /// The member of an object with this name, or null. Fails if there are two.
  Result<const Value*> member(std::string_view name) const;

  /// A reading failure at this value: an InternalErr whose detail is the message, " at line L column C".
  [[nodiscard]] std::unexpected<Error> error(std::string_view message) const;
  /// The value is of the wrong JSON type. `expected` reads like "a string" or "u32".
  [[nodiscard]] std::unexpected<Error> invalid_type(std::string_view expected) const;
  /// The value is of the right JSON type, but not one that is allowed.
  [[nodiscard]] std::unexpected<Error> invalid_value(std::string_view expected) const;
  [[nodiscard]] std::unexpected<Error> missing_field(std::string_view name) const;
  [[nodiscard]] std::unexpected<Error> unknown_variant(std::string_view name,
                                                       std::span<const std::string_view> known) const;
  /// This member of an object is none of the `known` fields.
  [[nodiscard]] std::unexpected<Error> unknown_field(std::span<const std::string_view> known) const;

 private:
  friend class Parser;

  std::string describe() const;

  Kind kind_ = Kind::Null;
  uint32_t line_ = 0;
  uint32_t column_ = 0;
  std::string key_;
  std::string text_;
  std::vector<Value> items_;
};

/// Refuses anything but one complete value in valid UTF-8, and nesting deeper than 127 levels.
Result<Value> parse(std::string_view text);

}  // namespace velmora::json
