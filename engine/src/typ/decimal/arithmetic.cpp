// Exact sums, differences and products of Decimals: in machine integers where both operands fit one, else by digits.
#include <algorithm>

#include "typ/decimal/decimal.h"
#include "typ/decimal/digit_run.h"

namespace velmora {
namespace {

/// Adds `direction` (1 or -1) times the magnitude of `number` to digits whose first has `weight`. The result must be
/// neither negative nor too long for them.
void accumulate(std::span<int16_t> digits, int weight, Decimal number, int direction) {
  const int first = weight - number.weight();
  int carry = 0;
  for (int i = number.digit_count() - 1; i >= 0 || carry != 0; --i) {
    const int sum = digits[first + i] + (i >= 0 ? direction * number.digit(i) : 0) + carry;
    carry = sum < 0 ? -1 : static_cast<int>(sum >= kDecimalBase);
    digits[first + i] = static_cast<int16_t>(sum - carry * kDecimalBase);
  }
}

Result<Decimal> combine_digits_abs(int sign, Decimal x, Decimal y, int direction, Scope& scope) {
  const int weight = std::max(x.weight(), y.weight()) + 1;
  DigitRun run(weight - std::min(x.lowest_weight(), y.lowest_weight()) + 1, scope);
  accumulate(run.digits(), weight, x, 1);
  accumulate(run.digits(), weight, y, direction);
  return std::move(run).strip(sign, weight);
}

/// `sign` * (|x| + |y|).
Result<Decimal> add_digits_abs(int sign, Decimal x, Decimal y, Scope& scope) {
  return combine_digits_abs(sign, x, y, 1, scope);
}

/// `sign` * (|x| - |y|), for |x| >= |y|.
Result<Decimal> sub_digits_abs(int sign, Decimal x, Decimal y, Scope& scope) {
  return combine_digits_abs(sign, x, y, -1, scope);
}

/// a + `direction` * b.
Result<Decimal> add_signed(Decimal a, Decimal b, int direction, Scope& scope) {
  if (a.is_nan() || b.is_nan()) return Decimal::nan();
  if (const auto x = decode_scaled(a.raw()), y = decode_scaled(b.raw()); x && y) {
    const int scale = std::max(x->scale, y->scale);
    const auto at_scale = [&](ScaledDecimal n) { return __int128{n.unscaled} * power_of_ten(scale - n.scale); };
    return Decimal::from_scaled(at_scale(*x) + direction * at_scale(*y), scale, scope);
  }
  check_digits(a);
  check_digits(b);
  const int b_sign = direction * b.sign();
  if (a.sign() * b_sign >= 0) return add_digits_abs(a.is_zero() ? b_sign : a.sign(), a, b, scope);
  return compare_magnitudes(a, b) > 0 ? sub_digits_abs(a.sign(), a, b, scope) : sub_digits_abs(b_sign, b, a, scope);
}

/// Sums each column of the long multiplication in 64 bits, so that there is one carry per digit and not per product.
Result<Decimal> multiply_digits(Decimal a, Decimal b, Scope& scope) {
  check_digits(a);
  check_digits(b);
  DigitRun run(a.digit_count() + b.digit_count(), scope);
  const std::span<int16_t> digits = run.digits();
  uint64_t sum = 0;
  for (int column = static_cast<int>(digits.size()) - 2; column >= 0; --column) {
    const int last = std::min(column, a.digit_count() - 1);
    for (int i = std::max(column - b.digit_count() + 1, 0); i <= last; ++i) sum += a.digit(i) * b.digit(column - i);
    digits[column + 1] = static_cast<int16_t>(sum % kDecimalBase);
    sum /= kDecimalBase;
  }
  digits[0] = static_cast<int16_t>(sum);
  return std::move(run).strip(a.sign() * b.sign(), a.weight() + b.weight() + 1);
}

}  // namespace

Result<Decimal> Decimal::add(Decimal a, Decimal b, Scope& scope) { return add_signed(a, b, 1, scope); }

Result<Decimal> Decimal::sub(Decimal a, Decimal b, Scope& scope) { return add_signed(a, b, -1, scope); }

Result<Decimal> Decimal::mul(Decimal a, Decimal b, Scope& scope) {
  if (a.is_nan() || b.is_nan()) return nan();
  if (a.is_zero() || b.is_zero()) return Decimal();
  if (const auto x = decode_scaled(a.raw()), y = decode_scaled(b.raw()); x && y) {
    return from_scaled(__int128{x->unscaled} * y->unscaled, x->scale + y->scale, scope);
  }
  return multiply_digits(a, b, scope);
}

}  // namespace velmora
