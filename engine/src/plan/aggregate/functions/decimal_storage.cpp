/*
 * Does the work of decimal states that their inline integer paths cannot: reading byte forms,
 * aligning scales, and keeping what does not fit. A DecimalStorage holds one number, either as an
 * integer or in bytes, with scale_ telling which. A DecimalSum is the total of its integer and its
 * excess, so its value is read through into_decimal or append_to, which put the two together.
 */
#include "plan/aggregate/functions/decimal_storage.h"

#include "base/panic.h"

namespace velmora {
namespace {

/// Multiplies by 10^places, unless that might overflow.
bool try_scale_up(__int128& number, int places) {
  constexpr __int128 kLimit = __int128{1} << 66;  // 10^kMaxDecimalScale is below 2^60
  // A number within 2^66 times a power of ten below 2^60 stays under 2^126 and so fits 128 bits.
  if (places != 0 && (number >= kLimit || number <= -kLimit)) return false;
  number *= power_of_ten(places);
  return true;
}

void assign(std::unique_ptr<std::string>& holder, std::string_view bytes) {
  if (!holder) holder = std::make_unique<std::string>();
  holder->assign(bytes);
}

}  // namespace

std::string checked_number(std::string_view bytes) {
  auto canonical = canonical_decimal(bytes);
  if (!canonical) panic("an aggregate was given a malformed decimal: {}", canonical.error());
  check(!Decimal::from_bytes(*canonical).is_nan(), "an aggregate cannot compute with the decimal NaN");
  return *std::move(canonical);
}

void DecimalStorage::store_raw(std::string_view bytes) {
  if (const std::optional<ScaledDecimal> number = decode_scaled(bytes)) return store(*number);
  assign(bytes_, bytes);
  scale_ = kInBytes;
}

Decimal DecimalStorage::into_decimal(Scope& scope) const {
  return scale_ == kInBytes ? Decimal::from_bytes(*bytes_) : Decimal::from_scaled(unscaled_, scale_, scope);
}

void DecimalStorage::append_to(DecimalBuilder& column) const {
  if (empty()) return column.push_null();
  scale_ == kInBytes ? column.push_raw(*bytes_) : column.push(unscaled_, scale_);
}

void DecimalSum::add(std::string_view bytes) {
  const std::string canonical = checked_number(bytes);
  if (const std::optional<ScaledDecimal> number = decode_scaled(canonical)) return add(number->unscaled, number->scale);
  // Marks the sum as non-empty, although the number itself goes to the excess.
  if (empty()) scale_ = 0;
  Scope scope;
  add_excess(Decimal::from_bytes(canonical), scope);
}

void DecimalSum::add_unaligned(__int128 unscaled, int scale) {
  Scope scope;
  if (scale > scale_) {
    // Adding 0.25 to 1.5 turns 15 at scale 1 into 150 at scale 2, and then 25 is added to give
    // 175. A held integer too large for this moves to the excess at its old scale, so scale_ may
    // change only afterwards.
    if (!try_scale_up(unscaled_, scale - scale_)) {
      add_excess(Decimal::from_scaled(std::exchange(unscaled_, 0), scale_, scope), scope);
    }
    scale_ = scale;
  }
  __int128 sum = unscaled;
  if (try_scale_up(sum, scale_ - scale) && !__builtin_add_overflow(sum, unscaled_, &sum)) {
    unscaled_ = sum;
  } else {
    // A failed addition leaves unscaled_ as it was, and the whole number goes to the excess.
    add_excess(Decimal::from_scaled(unscaled, scale, scope), scope);
  }
}

void DecimalSum::add_excess(Decimal number, Scope& scope) {
  if (excess_) number = unwrap(Decimal::add(Decimal::from_bytes(*excess_), number, scope));
  assign(excess_, number.raw());
}

Decimal DecimalSum::into_decimal(Scope& scope) const {
  // An empty sum has scale -1, which is read as 0.
  const Decimal scaled = Decimal::from_scaled(unscaled_, std::max(scale_, 0), scope);
  return excess_ ? unwrap(Decimal::add(scaled, Decimal::from_bytes(*excess_), scope)) : scaled;
}

void DecimalSum::append_to(DecimalBuilder& column) const {
  if (empty()) return column.push_null();
  if (!excess_) return column.push(unscaled_, scale_);
  Scope scope;
  column.push_raw(into_decimal(scope).raw());
}

}  // namespace velmora
