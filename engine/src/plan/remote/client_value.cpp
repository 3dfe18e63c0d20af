#include "plan/remote/client_value.h"

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/panic.h"
#include "typ/decimal/decimal.h"
#include "typ/temporal/date.h"

namespace velmora {
namespace {

using enum ColumnType;

std::string debug_string(const ClientValue& value) {
  const auto clock = [](const ClientClock& c) {
    return fmt::format("{:02}:{:02}:{:02}.{:06}", c.hour, c.minute, c.second, c.microsecond);
  };
  return std::visit(Overloaded{
                        [](std::monostate) { return std::string("Null"); },
                        [](std::string_view bytes) { return fmt::format("Bytes({:?})", bytes.substr(0, 64)); },
                        [](int64_t number) { return fmt::format("Int({})", number); },
                        [](uint64_t number) { return fmt::format("UInt({})", number); },
                        [](float number) { return fmt::format("Float({})", number); },
                        [](double number) { return fmt::format("Double({})", number); },
                        [&](const ClientDateTime& at) {
                          return fmt::format("Date({:04}-{:02}-{:02} {})", at.year, at.month, at.day, clock(at.clock));
                        },
                        [&](const ClientTime& time) {
                          return fmt::format("Time({}{})", time.negative ? "-" : "", clock(time.clock));
                        },
                    },
                    value);
}

int64_t micros_of(const ClientClock& clock) {
  return ((int64_t{clock.hour} * 60 + clock.minute) * 60 + clock.second) * 1'000'000 + clock.microsecond;
}

ClientClock clock_of(uint64_t micros) {
  const uint64_t seconds = micros / 1'000'000;
  return {static_cast<uint32_t>(seconds / 3600), static_cast<uint32_t>(seconds / 60 % 60),
          static_cast<uint32_t>(seconds % 60), static_cast<uint32_t>(micros % 1'000'000)};
}

/// Converts the value that is not NULL to one type. Nothing for a pair that is not covered.
struct ResultConversion {
  std::optional<Value> operator()(int64_t number) const {
    switch (type) {
      case BOOL: return Value::of<BOOL>(number != 0);
      case INT2: return Value::of<INT2>(static_cast<int16_t>(number));
      case INT4: return Value::of<INT4>(static_cast<int32_t>(number));
      case INT8: return Value::of<INT8>(number);
      default: return std::nullopt;
    }
  }

  std::optional<Value> operator()(float number) const {
    return type == FLOAT4 ? std::optional(Value::of<FLOAT4>(number)) : std::nullopt;
  }

  std::optional<Value> operator()(double number) const {
    return type == FLOAT8 ? Value::of<FLOAT8>(number) : (*this)(static_cast<float>(number));
  }

  std::optional<Value> operator()(std::string_view bytes) const {
    if (type == DECIMAL) return unwrap(Decimal::from_str(scope, bytes)).to_value();
    return type == BINARY ? std::optional(Value::of<BINARY>(bytes)) : std::nullopt;
  }

  std::optional<Value> operator()(const ClientDateTime& at) const {
    const int32_t day =
        ymd2day(static_cast<int32_t>(at.year), static_cast<int32_t>(at.month), static_cast<int32_t>(at.day));
    if (type == DATE) return Value::of<DATE>(day);
    if (type != TIMESTAMP && type != TIMESTAMPTZ) return std::nullopt;
    return Value(type, day * kMicrosPerDay + micros_of(at.clock));
  }

  std::optional<Value> operator()(const ClientTime& time) const {
    if (type != TIME) return std::nullopt;
    check(!time.negative, "got negative time from mysql");
    check(time.clock.hour < 24, "time field value out of range");
    return Value::of<TIME>(micros_of(time.clock));
  }

  std::optional<Value> operator()(uint64_t) const { return std::nullopt; }
  std::optional<Value> operator()(std::monostate) const { return std::nullopt; }

  ColumnType type;
  Scope& scope;
};

ClientDateTime date_time_of(int64_t day_number, int64_t micros_of_day) {
  check(day_number >= ymd2day(0, 1, 1) && day_number <= ymd2day(UINT16_MAX, 12, 31), "Timestamp out of range.");
  const auto [year, month, day] = day2ymd(static_cast<int32_t>(day_number));
  return {static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day),
          clock_of(micros_of_day)};
}

ClientTime time_of(int64_t micros) {
  constexpr int64_t kLongest = 35 * kMicrosPerDay;  // a little more than the server's TIME holds
  check(micros > -kLongest && micros < kLongest, "time field value out of range");
  return {micros < 0, clock_of(std::abs(micros))};
}

}  // namespace

std::optional<Value> from_mysql_value(const ClientValue& value, ColumnType type, Scope& scope) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  if (std::optional<Value> converted = std::visit(ResultConversion{type, scope}, value)) return converted;
  if (type == DECIMAL) panic("not implemented: Cannot convert {} to column with type 'DECIMAL' ", debug_string(value));
  panic("not implemented: convert {} to column of '{}'", debug_string(value), type);
}

ClientValue to_mysql_value(const std::optional<Value>& value, Scope& scope) {
  if (!value) return {};
  switch (value->type()) {
    case BOOL: return int64_t{value_to_native<BOOL>(*value)};
    case INT2: return int64_t{value_to_native<INT2>(*value)};
    case INT4: return int64_t{value_to_native<INT4>(*value)};
    case INT8: return value_to_native<INT8>(*value);
    case FLOAT4: return value_to_native<FLOAT4>(*value);
    case FLOAT8: return value_to_native<FLOAT8>(*value);
    case DECIMAL: {
      const Decimal number = Decimal::from_value(*value);
      check(!number.is_nan(), "assertion failed: sign != NUMERIC_NAN");
      return scope.copy(number.to_char_vec());
    }
    case BINARY: return scope.copy(value->unwrap_binary());
    case DATE: return date_time_of(value_to_native<DATE>(*value), 0);
    case TIME: return time_of(value_to_native<TIME>(*value));
    case TIMESTAMP:
    case TIMESTAMPTZ: {
      const Timestamp timestamp{value->unwrap<int64_t>(value->type())};
      return date_time_of(timestamp.day_number(), timestamp.time_of_day().micros);
    }
    case INTERVAL: panic("not implemented: Convert interval to mysql type");
  }
  std::unreachable();
}

}  // namespace velmora
