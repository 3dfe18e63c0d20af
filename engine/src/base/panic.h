// Panics: how a broken invariant stops one execution without taking the host down.
//
// A panic is an exception. The task run loop and the request handlers catch it, as they catch any other exception, and
// report it with decorate_error (base/panic_location.h). It must not cross a C boundary or leave a destructor.
#pragma once

#include <fmt/core.h>

#include <source_location>
#include <string_view>
#include <type_traits>

#include "base/error.h"

namespace velmora {

namespace detail {

/// A checked format string that remembers where it was written.
template <class... Args>
struct LocatedFormat {
  template <class Text>
  consteval LocatedFormat(const Text& format, std::source_location location = std::source_location::current())
      : text(format), where(location) {}

  fmt::format_string<Args...> text;
  std::source_location where;
};

[[noreturn, gnu::cold]] void throw_panic(std::source_location where, fmt::string_view format, fmt::format_args args);

}  // namespace detail

template <class... Args>
[[noreturn]] void panic(detail::LocatedFormat<std::type_identity_t<Args>...> format, Args&&... args) {
  detail::throw_panic(format.where, format.text, fmt::make_format_args(args...));
}

/// Panics unless `holds`. Active in every build.
template <class... Args>
void check(bool holds, detail::LocatedFormat<std::type_identity_t<Args>...> format, Args&&... args) {
  if (!holds) [[unlikely]] {
    detail::throw_panic(format.where, format.text, fmt::make_format_args(args...));
  }
}

[[noreturn]] void panic_unreachable(std::source_location where = std::source_location::current());
[[noreturn]] void panic_out_of_bounds(size_t index, size_t size, std::source_location where);

/// `list[index]`, for an index that comes from a plan.
template <class List>
decltype(auto) checked_at(List&& list, size_t index, std::source_location where = std::source_location::current()) {
  if (index >= std::size(list)) [[unlikely]] {
    panic_out_of_bounds(index, std::size(list), where);
  }
  return list[index];
}

[[noreturn]] void panic_with_error(const Error& error, std::source_location where);

/// The value of a result whose failure would be a broken invariant.
template <class T>
T unwrap(Result<T> result, std::source_location where = std::source_location::current()) {
  if (!result) [[unlikely]] {
    panic_with_error(result.error(), where);
  }
  return detail::take_value(std::move(result));
}

}  // namespace velmora
