// Long division of Decimals. The quotient is computed to one digit more than is kept, and rounded on that guard digit.
#include <algorithm>
#include <limits>
#include <optional>

#include "typ/decimal/decimal.h"
#include "typ/decimal/digit_run.h"

namespace velmora {
namespace {

constexpr int kMinSignificantPlaces = 16;
constexpr int kMaxFractionPlaces = 1000;

int kept_quotient_digits(Decimal a, Decimal b) {
  const int first_weight = a.weight() - b.weight();
  const int likely_weight = first_weight - (a.digit(0) <= b.digit(0) ? 1 : 0);
  const int places = std::max({kMinSignificantPlaces - 4 * likely_weight, 4 * (a.digit_count() - a.weight() + 1),
                               4 * (b.digit_count() - b.weight() + 1)});
  return std::max(first_weight + 1 + std::clamp(places, 0, kMaxFractionPlaces) / 4, 1);
}

/// The divisor's digits as one integer, if a remainder below it can take another digit without overflow.
std::optional<uint64_t> short_divisor(Decimal b) {
  if (b.digit_count() > 4) return std::nullopt;
  uint64_t divisor = 0;
  for (int i = 0; i < b.digit_count(); ++i) divisor = divisor * kDecimalBase + b.digit(i);
  if (divisor > std::numeric_limits<uint64_t>::max() / kDecimalBase) return std::nullopt;
  return divisor;
}

void divide_short(Decimal a, uint64_t divisor, int divisor_digits, std::span<int16_t> quotient) {
  int next = 0;
  uint64_t remainder = 0;
  const auto bring_down = [&] {
    remainder = remainder * kDecimalBase + (next < a.digit_count() ? a.digit(next++) : 0);
  };
  for (int i = 1; i < divisor_digits; ++i) bring_down();
  for (int16_t& digit : quotient) {
    bring_down();
    digit = static_cast<int16_t>(remainder / divisor);
    remainder %= divisor;
  }
}

/// `size` digits: a leading one for the carry, then those of `number` times `factor`, then zeros.
std::span<int32_t> scaled_digits(Decimal number, int factor, size_t size, Scope& scope) {
  const std::span<int32_t> digits = scope.allocate_array<int32_t>(size);
  std::ranges::fill(digits, 0);
  for (int i = number.digit_count(); i > 0; --i) {
    const int product = digits[i] + number.digit(i - 1) * factor;
    digits[i] = product % kDecimalBase;
    digits[i - 1] = product / kDecimalBase;
  }
  return digits;
}

/// Adds `factor` times the divisor to the equally long window; returns what is carried out, negative for a borrow.
int add_multiple(std::span<int32_t> window, std::span<const int32_t> divisor, int factor) {
  int carry = 0;
  for (size_t i = window.size(); i-- > 0;) {
    const int sum = window[i] + factor * divisor[i] + carry;
    carry = sum / kDecimalBase - (sum % kDecimalBase < 0 ? 1 : 0);
    window[i] = sum - carry * kDecimalBase;
  }
  return carry;
}

/// Knuth's Algorithm D, for a divisor of at least two digits.
void divide_long(Decimal a, Decimal b, std::span<int16_t> quotient, Scope& scope) {
  // With a first digit of at least half the base, an estimate from the first digits is at most one too large.
  const int factor = kDecimalBase / (b.digit(0) + 1);
  const size_t width = b.digit_count() + 1;
  const std::span<const int32_t> divisor = scaled_digits(b, factor, width, scope);
  const std::span<int32_t> dividend =
      scaled_digits(a, factor, std::max<size_t>(quotient.size() + width, a.digit_count() + 1), scope);

  for (size_t i = 0; i < quotient.size(); ++i) {
    const std::span<int32_t> window = dividend.subspan(i, width);
    const int64_t top = (int64_t{window[0]} * kDecimalBase + window[1]) * kDecimalBase + window[2];
    int digit = static_cast<int>(std::min<int64_t>(top / (divisor[1] * kDecimalBase + divisor[2]), kDecimalBase - 1));
    if (digit > 0 && add_multiple(window, divisor, -digit) < 0) {
      --digit;
      add_multiple(window, divisor, 1);
    }
    quotient[i] = static_cast<int16_t>(digit);
  }
}

/// Clears the last digit, rounding up when it is more than half. The first digit is free to take a carry.
void round_off_guard(std::span<int16_t> digits) {
  if (std::exchange(digits.back(), 0) <= kDecimalBase / 2) return;
  for (size_t i = digits.size() - 2; ++digits[i] == kDecimalBase; --i) digits[i] = 0;
}

}  // namespace

Result<Decimal> Decimal::div(Decimal a, Decimal b, Scope& scope) {
  if (a.is_nan() || b.is_nan()) return nan();
  if (b.is_zero()) return internal_error("division by zero");
  if (a.is_zero()) return a;
  check_digits(a);
  check_digits(b);

  DigitRun run(1 + kept_quotient_digits(a, b) + 1, scope);
  const std::span<int16_t> quotient = run.digits().subspan(1);
  if (const auto divisor = short_divisor(b)) {
    divide_short(a, *divisor, b.digit_count(), quotient);
  } else {
    divide_long(a, b, quotient, scope);
  }
  round_off_guard(run.digits());
  return std::move(run).strip(a.sign() * b.sign(), a.weight() - b.weight() + 1);
}

}  // namespace velmora
