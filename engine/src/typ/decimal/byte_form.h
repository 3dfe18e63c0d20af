// The byte form in which DECIMAL values lie in columns, plans and streams, and the short cuts between it and machine
// integers. It is a run of unaligned little-endian 16-bit words: the sign (-1, 0, 1, or 2 for NaN), the weight (the
// base-10000 exponent of the first digit) and the base-10000 digits, most significant first. The canonical form has no
// zero digit at either end, and zero and NaN have weight 0 and no digits, so equal numbers have equal bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int16_t NUMERIC_NAN = 2;
inline constexpr int kDecimalBase = 10000;
/// Decimal places in one base-10000 digit.
inline constexpr int kDecimalBasePlaces = 4;
inline constexpr size_t kDecimalHeaderBytes = 4;

/// Reads the words of a byte form in place. Only `has_valid_length` may be asked of arbitrary bytes.
class DecimalBytes {
 public:
  explicit DecimalBytes(std::string_view bytes) : bytes_(bytes) {}

  bool has_valid_length() const { return bytes_.size() >= kDecimalHeaderBytes && bytes_.size() % 2 == 0; }
  int16_t sign() const { return word(0); }
  int16_t weight() const { return word(1); }
  size_t digit_count() const { return (bytes_.size() - kDecimalHeaderBytes) / 2; }
  int16_t digit(size_t index) const { return word(2 + index); }

 private:
  int16_t word(size_t index) const {
    int16_t value = 0;
    std::memcpy(&value, bytes_.data() + 2 * index, sizeof value);
    return value;
  }

  std::string_view bytes_;
};

/// The canonical form of bytes from outside, or the reason why they are no byte form.
std::expected<std::string, std::string_view> canonical_decimal(std::string_view bytes);
/// Whether `canonical_decimal` would give the same bytes back. Allocates nothing.
bool is_canonical_decimal(std::string_view bytes);

/// The largest scale whose unit, 10^scale, fits an int64_t.
inline constexpr int kMaxDecimalScale = 18;

/// `exponent` is 0 to `kMaxDecimalScale`.
inline int64_t power_of_ten(int exponent) {
  static constexpr auto kPowers = [] {
    std::array<int64_t, kMaxDecimalScale + 1> powers{1};
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  return kPowers[static_cast<size_t>(exponent)];
}

/// The number unscaled / 10^scale.
struct ScaledDecimal {
  int64_t unscaled = 0;
  int scale = 0;
};

/// The room that `encode_scaled` needs, whatever the length of its result.
inline constexpr size_t kScaledDecimalBytes = 32;

/// Writes the canonical form of unscaled / 10^scale to `out` and returns its length. `scale` is 0 to 10000.
size_t encode_scaled(int64_t unscaled, int scale, char* out);
size_t encode_scaled(__int128 unscaled, int scale, char* out);

/// A canonical form at the least scale that holds it, which is never negative. Nothing for NaN, for a number that needs
/// more than 64 bits or `kMaxDecimalScale` places, and for bytes of an impossible length.
std::optional<ScaledDecimal> decode_scaled(std::string_view bytes);

/// The number times 10^scale, if that is an integer that fits. `scale` is 0 to `kMaxDecimalScale`.
std::optional<int64_t> decode_scaled(std::string_view bytes, int scale);

}  // namespace velmora
