// Room for the digits of a Decimal that is being computed. Internal to typ/decimal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include "base/panic.h"
#include "typ/decimal/decimal.h"

namespace velmora {

/// Panics on bytes that only have the length of a number. Cells can come from a peer, and the digit loops rely on
/// digits in range to keep their carries inside the run and their divisors above zero.
inline void check_digits(Decimal number) {
  bool sound = number.digit_count() == 0 ? number.is_zero() : std::abs(number.sign()) == 1 && number.digit(0) != 0;
  for (int i = 0; i < number.digit_count(); ++i) sound &= number.digit(i) >= 0 && number.digit(i) < kDecimalBase;
  check(sound, "malformed decimal");
}

/// Zeroed base-10000 digits in a Scope, with space in front for the sign and the weight.
class DigitRun {
 public:
  DigitRun(size_t count, Scope& scope) : words_(scope.allocate_array<int16_t>(kHeaderWords + count)) {
    std::ranges::fill(words_, 0);
  }

  std::span<int16_t> digits() { return words_.subspan(kHeaderWords); }

  /// The number whose first digit has `weight`, in canonical form: zero digits at both ends are dropped.
  Result<Decimal> strip(int sign, int64_t weight) && {
    std::span<int16_t> kept = digits();
    for (; !kept.empty() && kept.front() == 0; --weight) kept = kept.subspan(1);
    while (!kept.empty() && kept.back() == 0) kept = kept.first(kept.size() - 1);
    if (kept.empty()) return Decimal();
    if (!std::in_range<int16_t>(weight)) return internal_error("numeric value out of range");

    int16_t* header = kept.data() - kHeaderWords;
    header[0] = static_cast<int16_t>(sign);
    header[1] = static_cast<int16_t>(weight);
    return Decimal::from_bytes({reinterpret_cast<const char*>(header), sizeof(int16_t) * (kHeaderWords + kept.size())});
  }

 private:
  static constexpr size_t kHeaderWords = 2;

  std::span<int16_t> words_;
};

}  // namespace velmora
