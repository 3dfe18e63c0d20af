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
// The reader takes an object, or an array of the values in table order. It ignores unknown keys, unless the structure
// declares `static constexpr bool deny_unknown_fields = true;`, and refuses repeated ones. A field may be absent only
// if it is a std::optional, and not even then if its table entry says always_given().
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "json/codec.h"

namespace velmora::json {

template <class Owner, class T>
struct Field {
  /// Does not take part in equality.
  constexpr Field not_compared() const { return {name, member, required, false}; }
  /// Must be given even if it is a std::optional, if only as null.
  constexpr Field always_given() const { return {name, member, true, compared}; }

  std::string_view name;
  T Owner::* member;
  bool required;
  bool compared;
};

template <class T>
concept HasFields = requires { T::fields(); };

namespace detail {

template <class T>
constexpr bool denies_unknown_fields() {
  if constexpr (requires { T::deny_unknown_fields; }) {
    return T::deny_unknown_fields;
  } else {
    return false;
  }
}

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

/// Fails unless `in` is an object, or an array of `field_count` values.
Status check_shape(const Value& in, std::string_view type_name, size_t field_count);
/// The position of `name` in `names`, or names.size().
size_t find_name(std::span<const std::string_view> names, std::string_view name);

template <class Object, class Owner, class T>
Status read_field(const Value& in, const Field<Owner, T>& field, Object& out) {
  return json::read(in, out.*field.member);
}

/// Reads `in` into the field at `index`.
template <class T, size_t... I>
Status read_field_at(size_t index, const Value& in, T& out, std::index_sequence<I...>) {
  static constexpr auto kFields = T::fields();
  Status status;
  (void)(... || (index == I && (status = read_field(in, std::get<I>(kFields), out), true)));
  return status;
}

}  // namespace detail

/// Reads the fields in the order in which the input gives them, so that the first failure is the first bad value; a
/// missing field fails only after all that are there have been read.
template <HasFields T>
Status read_fields(const Value& in, T& out, std::string_view type_name) {
  static constexpr auto kFields = T::fields();
  static constexpr size_t kCount = std::tuple_size_v<decltype(kFields)>;
  static constexpr auto kIndexes = std::make_index_sequence<kCount>();
  static constexpr auto kNames =
      std::apply([](const auto&... field) { return std::array<std::string_view, kCount>{field.name...}; }, kFields);
  static constexpr auto kRequired =
      std::apply([](const auto&... field) { return std::array<bool, kCount>{field.required...}; }, kFields);

  TRY(detail::check_shape(in, type_name, kCount));
  if (in.is(Value::Kind::Array)) {
    for (size_t index = 0; index < kCount; ++index) TRY(detail::read_field_at(index, in.items()[index], out, kIndexes));
  } else {
    std::array<bool, kCount> seen{};
    for (const Value& member : in.items()) {
      const size_t index = detail::find_name(kNames, member.key());
      if (index == kCount) {
        if constexpr (detail::denies_unknown_fields<T>()) return member.unknown_field(kNames);
        continue;
      }
      if (seen[index]) return member.error(fmt::format("duplicate field `{}`", member.key()));
      seen[index] = true;
      TRY(detail::read_field_at(index, member, out, kIndexes));
    }
    for (size_t index = 0; index < kCount; ++index) {
      if (kRequired[index] && !seen[index]) return in.missing_field(kNames[index]);
    }
  }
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
