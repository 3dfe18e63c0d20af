// Two's-complement arithmetic that wraps around, where the built-in operators would be undefined.
#pragma once

#include <concepts>
#include <type_traits>

namespace velmora {

namespace detail {
/// At least as wide as int, since narrower unsigned operands are promoted to signed int.
template <class T>
using Modular = std::make_unsigned_t<std::common_type_t<T, int>>;
}  // namespace detail

template <std::signed_integral T>
constexpr T wrapping_add(T a, std::type_identity_t<T> b) {
  return static_cast<T>(static_cast<detail::Modular<T>>(a) + static_cast<detail::Modular<T>>(b));
}

template <std::signed_integral T>
constexpr T wrapping_sub(T a, std::type_identity_t<T> b) {
  return static_cast<T>(static_cast<detail::Modular<T>>(a) - static_cast<detail::Modular<T>>(b));
}

template <std::signed_integral T>
constexpr T wrapping_mul(T a, std::type_identity_t<T> b) {
  return static_cast<T>(static_cast<detail::Modular<T>>(a) * static_cast<detail::Modular<T>>(b));
}

}  // namespace velmora
