// How C++ types map to JSON: read, write, debug form and equality.
//
// This header covers the standard types and enumerations. Structures list their fields (json/fields.h), and families of
// classes behind one interface are told apart by a tag (json/registry.h). Any other type specialises Codec.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/panic.h"
#include "json/value.h"
#include "json/writer.h"

namespace velmora::json {

/// A specialisation has
///   static Status read(const Value& in, T& out);
///   static void write(Writer& out, const T& value);
///   static bool equal(const T& a, const T& b);      // optional; the default is ==
template <class T>
struct Codec;

template <class T>
Status read(const Value& in, T& out) {
  return Codec<T>::read(in, out);
}

template <class T>
Result<T> read(const Value& in) {
  T out{};
  TRY(Codec<T>::read(in, out));
  return out;
}

template <class T>
void write(Writer& out, const T& value) {
  Codec<T>::write(out, value);
}

template <class T>
bool equal(const T& a, const T& b) {
  if constexpr (requires { Codec<T>::equal(a, b); }) {
    return Codec<T>::equal(a, b);
  } else {
    return a == b;
  }
}

/// A failure is an InternalErr whose detail is the reader's message with line and column.
template <class T>
Result<T> from_string(std::string_view text) {
  return json::read<T>(TRY(parse(text)));
}

/// Fails for a value that has no written form, such as the plan of a worker task.
template <class T>
Result<std::string> try_to_string(const T& value) {
  Writer out;
  json::write(out, value);
  return std::move(out).finish();
}

/// For values that always have a written form; for others, a failure is a panic.
template <class T>
std::string to_string(const T& value, Writer::Style style = Writer::Style::Json) {
  Writer out(style);
  json::write(out, value);
  Result<std::string> text = std::move(out).finish();
  if (!text) panic("{}", text.error().text());
  return *std::move(text);
}

template <class T>
std::string debug_string(const T& value) {
  return json::to_string(value, Writer::Style::Debug);
}

/// One of several named alternatives, written as "name" or as {"name": payload}.
struct Variant {
  /// The payload; fails for the bare form.
  Result<const Value*> require_payload() const;

  size_t index;
  const Value* payload;  // null for the bare form
  const Value* whole;
};
Result<Variant> read_variant(const Value& in, std::span<const std::string_view> names);

namespace detail {
Result<__int128> read_integer(const Value& in, bool is_signed, size_t bits);
Result<size_t> read_enumerator(const Value& in, std::span<const std::string_view> names);
}  // namespace detail

template <class T>
  requires std::integral<T> || std::same_as<T, __int128>
struct Codec<T> {
  static Status read(const Value& in, T& out) {
    out = static_cast<T>(TRY(detail::read_integer(in, T(-1) < T(0), 8 * sizeof(T))));
    return {};
  }
  static void write(Writer& out, T value) { out.integer(value); }
};

template <>
struct Codec<bool> {
  static Status read(const Value& in, bool& out);
  static void write(Writer& out, bool value) { out.boolean(value); }
};

template <>
struct Codec<double> {
  static Status read(const Value& in, double& out);
  static void write(Writer& out, double value) { out.number(value); }
};

/// A number beyond the range of float reads as an infinity.
template <>
struct Codec<float> {
  static Status read(const Value& in, float& out);
  static void write(Writer& out, float value) { out.number(value); }
};

template <>
struct Codec<std::string> {
  static Status read(const Value& in, std::string& out);
  static void write(Writer& out, const std::string& value) { out.string(value); }
};

/// An enumeration numbered from 0, with a function `enum_names(E)` beside it that gives its names in order.
template <class E>
  requires std::is_enum_v<E> && requires(E e) { enum_names(e); }
struct Codec<E> {
  static Status read(const Value& in, E& out) {
    out = static_cast<E>(TRY(detail::read_enumerator(in, enum_names(E{}))));
    return {};
  }
  static void write(Writer& out, E value) { out.symbol(enum_names(value)[static_cast<size_t>(value)]); }
};

template <class T>
struct Codec<std::optional<T>> {
  static Status read(const Value& in, std::optional<T>& out) {
    if (!in.is(Value::Kind::Null)) return json::read(in, out.emplace());
    out.reset();
    return {};
  }

  static void write(Writer& out, const std::optional<T>& value) {
    if (!value) return out.null();
    if (out.is_debug()) out.begin_variant("Some");
    json::write(out, *value);
    if (out.is_debug()) out.end_variant();
  }

  static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
    return a && b ? json::equal(*a, *b) : !a && !b;
  }
};

namespace detail {
template <class List>
struct ListCodec {
  using Element = List::value_type;

  static Status read(const Value& in, List& out) {
    if (!in.is(Value::Kind::Array)) return in.invalid_type("a sequence");
    out.clear();
    for (const Value& item : in.items()) out.insert(out.end(), TRY(json::read<Element>(item)));
    return {};
  }

  static void write(Writer& out, const List& list) {
    out.begin_array();
    for (const auto& element : list) json::write<Element>(out, element);
    out.end_array();
  }

  static bool equal(const List& a, const List& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), json::equal<Element>);
  }
};
}  // namespace detail

template <class T>
struct Codec<std::vector<T>> : detail::ListCodec<std::vector<T>> {};

/// A repeated element counts once.
template <class T>
struct Codec<std::set<T>> : detail::ListCodec<std::set<T>> {};

/// An array of two elements.
template <class A, class B>
struct Codec<std::pair<A, B>> {
  static Status read(const Value& in, std::pair<A, B>& out) {
    if (!in.is(Value::Kind::Array)) return in.invalid_type("a tuple of size 2");
    const auto& items = in.items();
    if (items.size() != 2) return in.error(fmt::format("invalid length {}, expected a tuple of size 2", items.size()));
    TRY(json::read(items[0], out.first));
    return json::read(items[1], out.second);
  }

  static void write(Writer& out, const std::pair<A, B>& pair) {
    out.begin_array();
    json::write(out, pair.first);
    json::write(out, pair.second);
    out.end_array();
  }
};

/// A shared value has the JSON of the plain value, and is never null once read.
template <class T>
struct Codec<std::shared_ptr<const T>> {
  static Status read(const Value& in, std::shared_ptr<const T>& out) {
    auto value = std::make_shared<T>();
    TRY(json::read(in, *value));
    out = std::move(value);
    return {};
  }
  static void write(Writer& out, const std::shared_ptr<const T>& value) { json::write(out, *value); }
  static bool equal(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return json::equal(*a, *b);
  }
};

}  // namespace velmora::json
