// Decimals inside aggregate states. They are machine integers with a scale, and take heap memory only for numbers that
// do not fit those.
#pragma once

#include <memory>
#include <string>

#include "plan/aggregate/functions/decimal_builder.h"
#include "typ/decimal/decimal.h"

namespace velmora {

/// One decimal, or none yet.
class DecimalStorage {
 public:
  bool empty() const { return scale_ == kEmpty; }
  /// The held integer if it is at this scale, otherwise null.
  int64_t* unscaled_at(int scale) { return scale_ == scale ? &unscaled_ : nullptr; }

  void store(ScaledDecimal number) {
    unscaled_ = number.unscaled;
    scale_ = number.scale;
  }
  /// Takes any bytes as they are.
  void store_raw(std::string_view bytes);

  /// Must not be empty. The result lies in this storage or in `scope`.
  Decimal into_decimal(Scope& scope) const;
  /// NULL if empty.
  void append_to(DecimalBuilder& column) const;

 private:
  static constexpr int kEmpty = -1;
  static constexpr int kInBytes = -2;

  int64_t unscaled_ = 0;
  int scale_ = kEmpty;
  std::unique_ptr<std::string> bytes_;
};

/// An exact sum: 128 bits at the largest scale seen so far, plus whatever has not fitted into them.
class DecimalSum {
 public:
  bool empty() const { return scale_ == kEmpty; }

  /// `scale` is 0 to `kMaxDecimalScale`.
  void add(__int128 unscaled, int scale) {
    if (empty()) scale_ = scale;
    __int128 sum = 0;
    if (scale != scale_ || __builtin_add_overflow(unscaled_, unscaled, &sum)) [[unlikely]]
      return add_unaligned(unscaled, scale);
    unscaled_ = sum;
  }
  /// Panics on NaN and on bytes that are no decimal.
  void add(std::string_view bytes);

  /// The result lies in this sum or in `scope`.
  Decimal into_decimal(Scope& scope) const;
  /// NULL if empty.
  void append_to(DecimalBuilder& column) const;

 private:
  static constexpr int kEmpty = -1;

  void add_unaligned(__int128 unscaled, int scale);
  void add_excess(Decimal number, Scope& scope);

  __int128 unscaled_ = 0;
  int scale_ = kEmpty;
  std::unique_ptr<std::string> excess_;  // a byte form
};

/// The canonical form of a cell that an aggregate is to compute with. Panics on NaN and on bytes that are no decimal.
std::string checked_number(std::string_view bytes);

}  // namespace velmora
