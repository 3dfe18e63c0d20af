/*
 * Carries scalars to and from JSON and prints them for debugging. Writing puts the payload under a
 * key that stands for its type; reading takes the key's position in `kJsonKeys`, looks up the type
 * at the same position in `kValueOrder`, and parses the payload as the native type of that. Byte
 * strings take a path of their own, as arrays of numbers, and decimals are made canonical on the
 * way in.
 */
#include "typ/value.h"

#include "base/overloaded.h"
#include "base/panic.h"
#include "json/fields.h"
#include "typ/decimal/byte_form.h"

namespace velmora {
namespace {

using enum ColumnType;

/// Values list their alternatives in another order than ColumnType: BINARY follows DECIMAL.
constexpr std::array kValueOrder = {BOOL,   INT2, INT4, INT8,      FLOAT4,      FLOAT8,  DECIMAL,
                                    BINARY, DATE, TIME, TIMESTAMP, TIMESTAMPTZ, INTERVAL};

/// "DATA" is what compute nodes send.
constexpr std::string_view json_key(ColumnType type) { return type == DATE ? "DATA" : name_of(type); }

// Built from `kValueOrder` so that both share their indices: "DATA" stands at 8, where
// `kValueOrder` has DATE. Reading relies on this.
constexpr auto kJsonKeys = [] {
  std::array<std::string_view, kValueOrder.size()> keys;
  std::ranges::transform(kValueOrder, keys.begin(), json_key);
  return keys;
}();

struct IntervalFields : MonthDayNano {
  static constexpr std::string_view type_name = "MonthDayNano";
  static constexpr auto fields() {
    return std::tuple{field("month", &MonthDayNano::month), field("day", &MonthDayNano::day),
                      field("ns", &MonthDayNano::ns)};
  }
};

/// The name that the debug form puts around the number of a date or time; empty for the other types.
std::string_view temporal_name(ColumnType type) {
  switch (type) {
    case DATE: return "Date";
    case TIME: return "Time";
    case TIMESTAMP: return "Timestamp";
    case TIMESTAMPTZ: return "TimestampTz";
    default: return {};
  }
}

void write_value(json::Writer& out, std::string_view name, const Value& value) {
  const std::string_view wrapper = out.is_debug() ? temporal_name(value.type()) : "";
  out.begin_variant(name);
  if (!wrapper.empty()) out.begin_variant(wrapper);
  // A string_view picks the first overload, because an exact match that is not a template wins
  // over the generic one. The copy to uint8_t makes the bytes come out as numbers rather than
  // text.
  std::visit(Overloaded{
                 [&](std::string_view bytes) { json::write(out, std::vector<uint8_t>(bytes.begin(), bytes.end())); },
                 [&](auto native) { json::write(out, native); },
             },
             value.payload());
  if (!wrapper.empty()) out.end_variant();
  out.end_variant();
}

Result<MatValue> read_byte_string(const json::Value& in, ColumnType type) {
  const auto list = TRY(json::read<std::vector<uint8_t>>(in));
  const std::string bytes(list.begin(), list.end());
  // `MatValue::of` copies the bytes, so the result may outlive the local string.
  if (type == BINARY) return MatValue::of<BINARY>(bytes);
  const auto canonical = canonical_decimal(bytes);
  if (!canonical) return in.error(fmt::format("invalid decimal: {}", canonical.error()));
  return MatValue::of<DECIMAL>(*canonical);
}

Result<MatValue> read_payload(const json::Value& in, ColumnType type) {
  return visit_native(type, [&]<class T>() -> Result<MatValue> {
    if constexpr (std::is_same_v<T, std::string_view>) {
      return read_byte_string(in, type);
    } else {
      return MatValue(Value(type, TRY(json::read<T>(in))));
    }
  });
}

}  // namespace

std::string Value::debug_string() const {
  json::Writer out(json::Writer::Style::Debug);
  write_value(out, name_of(type_), *this);
  return std::move(out).take();
}

void Value::panic_wrong_native(ColumnType type) { panic("payload does not fit a value of type {}", type); }

void Value::panic_unexpected(ColumnType expected) const {
  // The wording depends on the type asked for, not on the one found.
  if (has_native<std::string_view>(expected)) panic("Got unexpected value:{}", debug_string());
  panic("unexpected value type: {}", debug_string());
}

// For a byte string, `value_` keeps the type but gives up its view, so it never points into the
// caller's memory, nor into `bytes_`, whose buffer may move with the object. That lets the
// defaulted copy, move and comparison work: equal contents compare equal through `bytes_`.
MatValue::MatValue(const Value& value) : value_(value) {
  if (const auto* bytes = std::get_if<std::string_view>(&value.payload())) {
    bytes_ = *bytes;
    value_ = Value(value.type(), std::string_view());
  }
}

std::string MatValue::debug_string() const { return json::debug_string(*this); }

// The fields are read into the derived struct, and the result keeps only its MonthDayNano base.
Result<MonthDayNano> deserialize_months_days_ns(const json::Value& in) { return json::read<IntervalFields>(in); }

Status json::Codec<MonthDayNano>::read(const json::Value& in, MonthDayNano& out) {
  out = TRY(deserialize_months_days_ns(in));
  return {};
}

void json::Codec<MonthDayNano>::write(Writer& out, const MonthDayNano& interval) {
  // Wrapped, because writing the bare interval would lead back to this same codec.
  if (!out.is_debug()) return json::write(out, IntervalFields{interval});
  out.symbol(fmt::format("{}({}, {}, {})", IntervalFields::type_name, interval.month, interval.day, interval.ns));
}

Status json::Codec<MatValue>::read(const json::Value& in, MatValue& out) {
  const Variant variant = TRY(read_variant(in, kJsonKeys));
  out = TRY(read_payload(*TRY(variant.require_payload()), kValueOrder[variant.index]));
  return {};
}

void json::Codec<MatValue>::write(Writer& out, const MatValue& value) {
  write_value(out, json_key(value.type()), value.as_value());
}

}  // namespace velmora
