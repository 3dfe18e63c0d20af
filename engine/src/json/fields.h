// Field tables: a structure lists its fields once and gets its JSON reader, JSON writer, debug form and equality.
//
//   struct Window {
//     static constexpr std::string_view type_name = "Window";
//     static constexpr auto fields() { return std::tuple{field("from", &Window::from), field("to", &Window::to)}; }
//     Status after_read();  // optional: validate, and derive what is not in the table
//
//     uint64_t from = 0;
//     std::optional<uint64_t> to;
//   };
//
// The reader takes an object, or an array of the values in table order. It ignores unknown keys and refuses repeated
// ones. A field may be absent only if it is a std::optional.
#pragma once

#include <string_view>
#include <tuple>

#include "json/codec.h"

namespace velmora::json {

template <class Owner, class T>
struct Field {
  /// Does not take part in equality.
  constexpr Field not_compared() const { return {name, member, required, false}; }

  std::string_view name;
  T Owner::* member;
  bool required;
  bool compared;
};

template <class T>
concept HasFields = requires { T::fields(); };

namespace detail {

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

/// Finds the values of a structure's fields, one after the other.
class FieldCursor {
 public:
  static Result<FieldCursor> open(const Value& in, std::string_view type_name, size_t field_count);

  /// Null for an absent field that is not required.
  Result<const Value*> next(std::string_view name, bool required);

 private:
  explicit FieldCursor(const Value& in) : in_(&in) {}

  const Value* in_;
  size_t position_ = 0;
};

template <class Object, class Owner, class T>
Status read_field(FieldCursor& cursor, const Field<Owner, T>& field, Object& out) {
  const Value* in = TRY(cursor.next(field.name, field.required));
  return in != nullptr ? json::read(*in, out.*field.member) : Status{};
}

}  // namespace detail

template <HasFields T>
Status read_fields(const Value& in, T& out, std::string_view type_name) {
  static constexpr auto kFields = T::fields();
  [[maybe_unused]] auto cursor = TRY(detail::FieldCursor::open(in, type_name, std::tuple_size_v<decltype(kFields)>));
  Status status;
  std::apply([&](const auto&... field) { (void)(... && (status = detail::read_field(cursor, field, out))); }, kFields);
  TRY(std::move(status));
  if constexpr (requires { out.after_read(); }) {
    if (const Status checked = out.after_read(); !checked) return in.error(checked.error().text());
  }
  return {};
}

/// Writes the members only, into an object that the caller has opened.
template <HasFields T>
void write_fields(Writer& out, const T& value) {
  std::apply([&](const auto&... field) { ((out.key(field.name), json::write(out, value.*field.member)), ...); },
             T::fields());
}

template <HasFields T>
bool equal_fields(const T& a, const T& b) {
  return std::apply(
      [&](const auto&... field) { return (... && (!field.compared || json::equal(a.*field.member, b.*field.member))); },
      T::fields());
}

template <HasFields T>
struct Codec<T> {
  static Status read(const Value& in, T& out) { return read_fields(in, out, T::type_name); }

  static void write(Writer& out, const T& value) {
    out.begin_object(T::type_name);
    json::write_fields(out, value);
    out.end_object();
  }

  static bool equal(const T& a, const T& b) { return equal_fields(a, b); }
};

}  // namespace velmora::json

namespace velmora {

template <class Owner, class T>
constexpr json::Field<Owner, T> field(std::string_view name, T Owner::* member) {
  return {name, member, !json::detail::is_optional<T>, true};
}

}  // namespace velmora
