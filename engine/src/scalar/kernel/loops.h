// Compiles a plain function of elements into the loops of a kernel. This is the only code that is instantiated per
// operator, and operators whose elements have the same C++ types share it.
//
//   int64_t twice(int32_t value) { return int64_t{value} * 2; }
//   const Kernel kernel = make_kernel<twice, ColumnType::INT8, ColumnType::INT4>();
#pragma once

#include <cstring>
#include <functional>
#include <utility>

#include "base/simd.h"
#include "scalar/kernel/kernel.h"

namespace velmora {
namespace detail {

template <auto Function, class Out, class... In>
class Loops {
 public:
  static ElementFunction compile() {
    switch (simd_level()) {
      case SimdLevel::Avx512: return {row, loop_avx512};
      case SimdLevel::Avx2: return {row, loop_avx2};
      default: return {row, loop_baseline};
    }
  }

  template <ColumnType ResultType, ColumnType... OperandTypes>
  static constexpr bool fits =
      sizeof(Out) == sizeof(Native<ResultType>) && (... && (sizeof(In) == sizeof(Native<OperandTypes>)));

 private:
  template <class T>
  static T load(const void* elements, size_t index) {
    T element;
    std::memcpy(&element, static_cast<const std::byte*>(elements) + index * sizeof(T), sizeof(T));
    return element;
  }

  template <size_t... Position>
  [[gnu::always_inline]] static Out call(const void* const* arguments, size_t index, std::index_sequence<Position...>) {
    return std::invoke(Function, load<In>(arguments[Position], index)...);
  }
  [[gnu::always_inline]] static Out call(const void* const* arguments, size_t index) {
    return call(arguments, index, std::index_sequence_for<In...>{});
  }

  [[gnu::always_inline]] static void group_of_values(const void* const* arguments, std::byte* results) {
    for (size_t index = 0; index < kGroupRows; ++index) {
      const Out result = call(arguments, index);
      std::memcpy(results + index * sizeof(Out), &result, sizeof(Out));
    }
  }

  /// With the whole group as one vector the flags never reach memory: the comparison masks become the word.
  [[gnu::always_inline]] static uint64_t group_of_bits(const void* const* arguments) {
    using Flags = int8_t __attribute__((ext_vector_type(kGroupRows)));
    using Bits = bool __attribute__((ext_vector_type(kGroupRows)));
    int8_t flags[kGroupRows];
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpass-failed"  // A sanitizer's checks keep the loop scalar.
#pragma clang loop vectorize_width(kGroupRows)
    for (size_t index = 0; index < kGroupRows; ++index) flags[index] = call(arguments, index) ? -1 : 0;
#pragma clang diagnostic pop
    return __builtin_bit_cast(uint64_t, __builtin_convertvector(__builtin_bit_cast(Flags, flags) < 0, Bits));
  }

  [[gnu::always_inline]] static void loop(const Groups* arguments, size_t count, void* __restrict results) {
#pragma clang loop unroll(disable)
    for (size_t group = 0; group < count; ++group) {
      const void* elements[sizeof...(In)];
      for (size_t i = 0; i < sizeof...(In); ++i) elements[i] = arguments[i].first + group * arguments[i].stride;
      if constexpr (std::is_same_v<Out, bool>) {
        static_cast<uint64_t*>(results)[group] = group_of_bits(elements);
      } else {
        group_of_values(elements, static_cast<std::byte*>(results) + group * kGroupRows * sizeof(Out));
      }
    }
  }

  static void row(const void* const* arguments, void* result) {
    const Out value = call(arguments, 0);
    std::memcpy(result, &value, sizeof value);
  }
  static void loop_baseline(const Groups* arguments, size_t count, void* results) { loop(arguments, count, results); }
  [[VELMORA_TARGET_AVX2]] static void loop_avx2(const Groups* arguments, size_t count, void* results) {
    loop(arguments, count, results);
  }
  [[VELMORA_TARGET_AVX512]] static void loop_avx512(const Groups* arguments, size_t count, void* results) {
    loop(arguments, count, results);
  }
};

template <auto Function, class Out, class... In>
Loops<Function, Out, In...> loops_of(Out (*)(In...));
template <auto Function, class Out, class Self, class... In>
Loops<Function, Out, Self, In...> loops_of(Out (Self::*)(In...) const);

template <auto Function>
using LoopsOf = decltype(loops_of<Function>(Function));

}  // namespace detail

/// `Function` is a function or a const member function. It takes and gives native types, or structures that wrap one.
template <auto Function>
ElementFunction element_function() {
  return detail::LoopsOf<Function>::compile();
}

template <auto Function, ColumnType ResultType, ColumnType... OperandTypes>
Kernel make_kernel() {
  static_assert(detail::LoopsOf<Function>::template fits<ResultType, OperandTypes...>);
  return {element_function<Function>(), ResultType, {OperandTypes...}};
}

}  // namespace velmora
