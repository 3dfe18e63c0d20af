/*
 * Turns the engine's key values into the field_arg that the storage layer reads. Each value is
 * first kept in args_ as an integer, a double or a string, and then described by its kind, address
 * and length at the same place in three parallel arrays. The record refers to this storage, so it
 * is good only while the KeyBound lives and is not changed.
 */
#include "key_bound.h"

#include "base/overloaded.h"
#include "typ/decimal/decimal.h"
#include "typ/temporal/date.h"
#include "typ/temporal/time.h"
#include "typ/temporal/timestamp.h"

namespace velmora {
namespace {

std::string date_text(int32_t days) {
  // The calendar names the days from 1 March 4801 BC until Julian day numbers overflow. The text of a day outside them
  // would name another day, and such a day lies beyond every column's range.
  constexpr int32_t kFirstNamedDay = -32'044 - kJulianEpoch;
  constexpr int32_t kLastNamedDay = INT32_MAX - kJulianEpoch;
  if (days < kFirstNamedDay) return "-infinity";
  if (days > kLastNamedDay) return "infinity";
  return Date{days}.to_str();
}

std::string timestamp_text(int64_t micros) {
  // One that is too early to print lies before every column's range.
  return Timestamp{micros}.to_str().value_or("-infinity");
}

// Integers are widened to int64_t and FLOAT4 to double, both without loss, so two numeric kinds
// serve six types.
FieldArg to_field_arg(const Value& value) {
  using enum ColumnType;
  switch (value.type()) {
    case BOOL: return int64_t{value_to_native<BOOL>(value)};
    case INT2: return int64_t{value_to_native<INT2>(value)};
    case INT4: return int64_t{value_to_native<INT4>(value)};
    case INT8: return value_to_native<INT8>(value);
    case FLOAT4: return double{value_to_native<FLOAT4>(value)};
    case FLOAT8: return value_to_native<FLOAT8>(value);
    case DECIMAL: return Decimal::from_value(value).to_char_vec();
    case BINARY: return std::string(value.unwrap_binary());
    case DATE: return date_text(value_to_native<DATE>(value));
    case TIME: return Time{value_to_native<TIME>(value)}.to_str();
    case TIMESTAMP: return timestamp_text(value_to_native<TIMESTAMP>(value));
    case TIMESTAMPTZ: return timestamp_text(value_to_native<TIMESTAMPTZ>(value));
    case INTERVAL: break;
  }
  panic("not implemented: an INTERVAL as an index key");
}

}  // namespace

void KeyBound::append(KeyValues values, bool inclusive) {
  // Tested before the first write, because the arrays have exactly kMaxKeyValues places.
  check(record_.num_arg + values.size() <= kMaxKeyValues, "an index key has at most {} values", kMaxKeyValues);
  is_closed_ = inclusive;
  for (const std::optional<Value>& value : values) {
    // Counts on from earlier calls: after two values, the next becomes part 2.
    const size_t part = record_.num_arg++;
    const auto describe = [&](field_arg_kind kind, const void* pointer, int64_t length) {
      kinds_[part] = kind;
      pointers_[part] = pointer;
      lengths_[part] = static_cast<int32_t>(length);
    };
    // A null value keeps this description, with no address and length -1, which sets it apart from
    // an empty string of length 0.
    describe(kArgBytes, nullptr, -1);
    if (!value) continue;
    args_[part] = to_field_arg(*value);
    // The visitor takes references into args_, not to temporaries, so the addresses stay good
    // after this returns. Short strings may keep their bytes inside the string object, so even
    // moving args_ would break them.
    std::visit(Overloaded{
                   [&](const int64_t& number) { describe(kArgInt, &number, sizeof number); },
                   [&](const double& number) { describe(kArgReal, &number, sizeof number); },
                   [&](const std::string& bytes) { describe(kArgBytes, bytes.data(), std::ssize(bytes)); },
               },
               args_[part]);
  }
}

}  // namespace velmora
