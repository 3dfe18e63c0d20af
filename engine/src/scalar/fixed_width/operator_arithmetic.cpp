// + - * / % over numbers, computed in the wider of the two types. Integers wrap and floats follow IEEE 754.
//
// A zero divisor gives NULL, except for floats in row mode, where the infinity or NaN stands. The one failure is the
// smallest integer divided by -1.

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "base/panic.h"
#include "base/wrapping.h"
#include "scalar/fixed_width/families.h"
#include "scalar/fixed_width/operator_node.h"
#include "scalar/kernel/loops.h"

namespace velmora {
namespace {

template <std::integral T>
bool quotient_overflows(T dividend, T divisor) {
  return (dividend == std::numeric_limits<T>::min()) & (divisor == -1);
}

/// 1 in place of a divisor on which the processor would trap.
template <std::integral T>
T harmless_divisor(T dividend, T divisor) {
  return divisor == 0 || quotient_overflows(dividend, divisor) ? 1 : divisor;
}

struct Plus {
  static constexpr std::string_view name = "Plus", symbol = "+";
  template <std::integral T>
  static T apply(T a, T b) {
    return wrapping_add(a, b);
  }
  template <std::floating_point T>
  static T apply(T a, T b) {
    return a + b;
  }
};

struct Sub {
  static constexpr std::string_view name = "Sub", symbol = "-";
  template <std::integral T>
  static T apply(T a, T b) {
    return wrapping_sub(a, b);
  }
  template <std::floating_point T>
  static T apply(T a, T b) {
    return a - b;
  }
};

struct Mul {
  static constexpr std::string_view name = "Mul", symbol = "*";
  template <std::integral T>
  static T apply(T a, T b) {
    return wrapping_mul(a, b);
  }
  template <std::floating_point T>
  static T apply(T a, T b) {
    return a * b;
  }
};

struct Div {
  static constexpr std::string_view name = "Div", symbol = "/";
  static Error overflow() { panic("attempt to divide with overflow"); }

  template <std::integral T>
  static T apply(T a, T b) {
    // Doubles have vector division, and up to 32 bits their quotient never rounds across a whole number.
    using Working = std::conditional_t<sizeof(T) <= sizeof(int32_t), double, T>;
    return static_cast<T>(static_cast<Working>(a) / harmless_divisor(a, b));
  }
  template <std::floating_point T>
  static T apply(T a, T b) {
    return a / b;
  }
};

struct Rem {
  static constexpr std::string_view name = "Rem", symbol = "%";
  static Error overflow() { panic("attempt to calculate the remainder with overflow"); }

  template <std::integral T>
  static T apply(T a, T b) {
    return wrapping_sub(a, wrapping_mul(Div::apply(a, b), b));
  }
  template <std::floating_point T>
  static T apply(T a, T b) {
    return std::fmod(a, b);
  }
};

template <class Operator, class Wider, class Left, class Right>
Wider compute(Left left, Right right) {
  return Operator::template apply<Wider>(left, right);
}

template <class Left, class Right>
bool divisor_is_zero(Left, Right divisor) {
  return divisor == 0;
}

template <class Left, class Right>
bool division_overflows(Left dividend, Right divisor) {
  return quotient_overflows<Left>(dividend, divisor);
}

template <class Operator, ColumnType LeftType, ColumnType RightType>
Kernel arithmetic_kernel() {
  constexpr ColumnType kWider = std::max(LeftType, RightType);
  using Left = Native<LeftType>;
  using Right = Native<RightType>;
  Kernel kernel = make_kernel<compute<Operator, Native<kWider>, Left, Right>, kWider, LeftType, RightType>();
  if constexpr (requires { Operator::overflow(); }) {
    kernel.null_rule = {.condition = element_function<divisor_is_zero<Left, Right>>(),
                        .in_row_mode = std::integral<Left>};
    // A dividend that has been widened is not the smallest value of the result type.
    if constexpr (std::integral<Left> && LeftType == kWider) {
      kernel.failures = {{element_function<division_overflows<Left, Right>>(), Operator::overflow}};
    }
  }
  return kernel;
}

void add_arithmetic(std::string_view name, std::string_view symbol, const Kernel& kernel) {
  const ColumnType left = kernel.operand_types[0];
  const ColumnType right = kernel.operand_types[1];
  add_operator(fmt::format("{}{}{}", name, tag_word(left), left == right ? "" : tag_word(right)),
               signature_of(symbol, kernel), kernel);
}

template <class... Operators>
void add_numeric_operators() {
  for_each_number_pair([]<ColumnType Left, ColumnType Right>() {
    (add_arithmetic(Operators::name, Operators::symbol, arithmetic_kernel<Operators, Left, Right>()), ...);
  });
}

}  // namespace

void register_arithmetic() { add_numeric_operators<Plus, Sub, Mul, Div, Rem>(); }

}  // namespace velmora
