/*
 * Holds the scalar readers and the reader of named alternatives. Values arrive with numbers still
 * as text, so each reader converts the digits itself and decides what happens out of range.
 * Integers are refused, doubles fail on overflow but round to zero on underflow, and floats fall
 * back on the double reader. Failures are built from the value being read, or from its payload
 * where that is at fault.
 */
#include "json/codec.h"

#include <charconv>
#include <cmath>

namespace velmora::json {
namespace {

using Kind = Value::Kind;

/// Tells underflow from overflow in a number that is out of the range of double.
bool is_tiny(std::string_view number) {
  // Where long double has the wider exponent, 1e-400 is still readable here and compares below 1.
  // A number beyond even that range is judged by the sign of its exponent.
  long double wide = 0;
  if (std::from_chars(number.begin(), number.end(), wide).ec == std::errc{}) return std::abs(wide) < 1;
  return number.contains("e-") || number.contains("E-");
}

}  // namespace

Result<const Value*> Variant::require_payload() const {
  if (payload == nullptr) return whole->error("invalid type: unit variant, expected newtype variant");
  return payload;
}

Result<Variant> read_variant(const Value& in, std::span<const std::string_view> names) {
  // Only an object with exactly one member counts as a named payload; {"A": 1, "B": 2} is refused
  // as an invalid type.
  const bool has_payload = in.is(Kind::Object) && in.items().size() == 1;
  if (!has_payload && !in.is(Kind::String)) return in.invalid_type("variant identifier");
  const Value* payload = has_payload ? &in.items().front() : nullptr;
  const std::string& name = has_payload ? payload->key() : in.text();
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return in.unknown_variant(name, names);
  return Variant{static_cast<size_t>(found - names.begin()), payload, &in};
}

// Accepts "name" and also {"name": null}, since a null payload carries nothing. The index is the
// position in `names`, which the caller casts to the enumeration.
Result<size_t> detail::read_enumerator(const Value& in, std::span<const std::string_view> names) {
  const Variant variant = TRY(read_variant(in, names));
  if (variant.payload != nullptr && !variant.payload->is(Kind::Null)) return variant.payload->invalid_type("unit");
  return variant.index;
}

Result<__int128> detail::read_integer(const Value& in, bool is_signed, size_t bits) {
  const auto type_name = [&] { return fmt::format("{}{}", is_signed ? 'i' : 'u', bits); };
  std::string_view digits = in.text();
  if (!in.is(Kind::Number) || digits.find_first_of(".eE") != digits.npos) return in.invalid_type(type_name());

  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  // The limit applies to the magnitude without its sign. For 8 bits half is 128: i8 allows 127, or
  // 128 after a minus, and u8 allows 255. An unsigned type has limit 0 after a minus, so -0 reads
  // as 0 and -1 is refused.
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (bits - 1);
  const unsigned __int128 limit = is_signed ? half - (negative ? 0 : 1) : negative ? 0 : 2 * half - 1;
  unsigned __int128 magnitude = 0;
  for (const char digit : digits) {
    // For u8, 2560 stops here at its last digit, because 256 > 25, while 256 passes and is caught
    // by the check after the loop.
    if (magnitude > limit / 10) return in.invalid_value(type_name());
    magnitude = magnitude * 10 + (digit - '0');
  }
  if (magnitude > limit) return in.invalid_value(type_name());
  return static_cast<__int128>(negative ? -magnitude : magnitude);
}

Status Codec<bool>::read(const Value& in, bool& out) {
  if (!in.is(Kind::Bool)) return in.invalid_type("a boolean");
  out = in.text() == "true";
  return {};
}

Status Codec<double>::read(const Value& in, double& out) {
  if (!in.is(Kind::Number)) return in.invalid_type("f64");
  const std::string_view number = in.text();
  if (std::from_chars(number.begin(), number.end(), out).ec == std::errc{}) return {};
  if (!is_tiny(number)) return in.error("number out of range");
  out = number.starts_with('-') ? -0.0 : 0.0;
  return {};
}

Status Codec<float>::read(const Value& in, float& out) {
  if (!in.is(Kind::Number)) return in.invalid_type("f32");
  const std::string_view number = in.text();
  if (std::from_chars(number.begin(), number.end(), out).ec == std::errc{}) return {};
  // A number that double cannot hold either follows the double reader, so 1e400 is an error. 1e39
  // fits double but not float and becomes infinity, -1e39 becomes minus infinity, and 1e-50
  // becomes 0.
  const double wide = TRY(json::read<double>(in));
  out = std::copysign(std::abs(wide) < 1 ? 0.0F : std::numeric_limits<float>::infinity(), wide < 0 ? -1.0F : 1.0F);
  return {};
}

Status Codec<std::string>::read(const Value& in, std::string& out) {
  if (!in.is(Kind::String)) return in.invalid_type("a string");
  out = in.text();
  return {};
}

}  // namespace velmora::json
