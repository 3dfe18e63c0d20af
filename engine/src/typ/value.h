// One scalar of any SQL type. `Value` borrows the bytes of DECIMAL and BINARY; `MatValue` owns them. NULL is not a
// value: where it can occur, the type is std::optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/codec.h"
#include "typ/column_type.h"

namespace velmora {

/// Trivially copyable, and valid as long as the column, Scope or MatValue that holds its bytes.
class Value {
 public:
  using Payload = std::variant<bool, int16_t, int32_t, int64_t, float, double, MonthDayNano, std::string_view>;

  /// BOOL false.
  Value() = default;

  /// `Value::of<ColumnType::INT4>(5)`.
  template <ColumnType Type>
  static Value of(Native<Type> native) {
    return Value(Type, native);
  }

  /// For a type known only at run time. Panics unless T is exactly its native type.
  template <class T>
  Value(ColumnType type, T native) : payload_(std::in_place_type<T>, native), type_(type) {
    if (!has_native<T>(type)) [[unlikely]]
      panic_wrong_native(type);
  }

  ColumnType type() const { return type_; }
  const Payload& payload() const { return payload_; }

  /// The payload of a value that must be of type `expected`, whose native type is T. Panics on any other value:
  /// nothing is widened or reinterpreted.
  template <class T>
  T unwrap(ColumnType expected) const {
    if (type_ != expected) [[unlikely]]
      panic_unexpected(expected);
    return std::get<T>(payload_);
  }
  std::string_view unwrap_binary() const { return unwrap<std::string_view>(ColumnType::BINARY); }
  std::string_view unwrap_decimal() const { return unwrap<std::string_view>(ColumnType::DECIMAL); }

  /// Such as INT4(5), BINARY([104, 105]) or DATE(Date(8766)).
  std::string debug_string() const;

  /// Values of different types are never equal, and neither is a float NaN to itself.
  friend bool operator==(const Value&, const Value&) = default;

 private:
  [[noreturn]] static void panic_wrong_native(ColumnType type);
  [[noreturn]] void panic_unexpected(ColumnType expected) const;

  Payload payload_;
  ColumnType type_ = ColumnType::BOOL;
};

/// The payload of a value that must be of this type; see Value::unwrap.
template <ColumnType Type>
Native<Type> value_to_native(const Value& value) {
  return value.unwrap<Native<Type>>(Type);
}

/// What row-mode expressions return, and what plans and parameters carry.
class MatValue {
 public:
  /// BOOL false.
  MatValue() = default;
  /// Copies the bytes.
  explicit MatValue(const Value& value);

  template <ColumnType Type>
  static MatValue of(Native<Type> native) {
    return MatValue(Value::of<Type>(native));
  }
  static std::optional<MatValue> from_value(const std::optional<Value>& value) {
    return value ? std::optional(MatValue(*value)) : std::nullopt;
  }

  ColumnType type() const { return value_.type(); }
  /// Valid until this object is changed, moved or destroyed.
  Value as_value() const {
    return has_native<std::string_view>(type()) ? Value(type(), std::string_view(bytes_)) : value_;
  }

  /// As for Value, but a date prints under its JSON key: DATA(Date(8766)).
  std::string debug_string() const;

  friend bool operator==(const MatValue&, const MatValue&) = default;

 private:
  Value value_;  // A byte string is empty here and lies in `bytes_`.
  std::string bytes_;
};

/// The borrowed view of a value that may be NULL.
inline std::optional<Value> as_value(const std::optional<MatValue>& value) {
  return value ? std::optional(value->as_value()) : std::nullopt;
}

/// {"month":1,"day":2,"ns":3}, or the three numbers as an array.
Result<MonthDayNano> deserialize_months_days_ns(const json::Value& in);

template <>
struct json::Codec<MonthDayNano> {
  static Status read(const json::Value& in, MonthDayNano& out);
  static void write(Writer& out, const MonthDayNano& interval);
};

/// {"INT4":5}. A date's key is "DATA", and bytes are an array of numbers. A DECIMAL is checked and made canonical as it
/// is read. A float that is not finite is written as null, which does not read back.
template <>
struct json::Codec<MatValue> {
  static Status read(const json::Value& in, MatValue& out);
  static void write(Writer& out, const MatValue& value);
};

}  // namespace velmora
