// The 13 SQL types, and the eight C++ types in which their values are held.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velmora {

/// The numbers are part of the stream encoding. Text is BINARY.
enum class ColumnType : uint8_t {
  BOOL,
  INT2,
  INT4,
  INT8,
  FLOAT4,
  FLOAT8,
  DECIMAL,      // the byte form of typ/decimal/byte_form.h
  DATE,         // days since 2000-01-01
  TIME,         // microseconds since midnight
  TIMESTAMP,    // microseconds since 2000-01-01 00:00:00
  TIMESTAMPTZ,  // as TIMESTAMP
  INTERVAL,
  BINARY,
};

inline constexpr std::array<std::string_view, 13> kColumnTypeNames = {
    "BOOL", "INT2", "INT4",      "INT8",        "FLOAT4",   "FLOAT8", "DECIMAL",
    "DATE", "TIME", "TIMESTAMP", "TIMESTAMPTZ", "INTERVAL", "BINARY"};

/// Gives the type its JSON and debug forms.
constexpr std::span<const std::string_view> enum_names(ColumnType) { return kColumnTypeNames; }
constexpr std::string_view name_of(ColumnType type) { return kColumnTypeNames[std::to_underlying(type)]; }

/// An INTERVAL value, laid out as it lies in columns and streams.
struct MonthDayNano {
  int32_t month = 0;
  int32_t day = 0;
  int64_t ns = 0;

  friend bool operator==(const MonthDayNano&, const MonthDayNano&) = default;
};

/// The C++ type of one value of a SQL type.
template <ColumnType Type>
using Native = std::tuple_element_t<std::to_underlying(Type),
                                    std::tuple<bool, int16_t, int32_t, int64_t, float, double, std::string_view,
                                               int32_t, int64_t, int64_t, int64_t, MonthDayNano, std::string_view>>;

/// Calls `visitor.operator()<T>()` with the native type T of `type`: `visit_native(type, [&]<class T>() { ... })`.
template <class Visitor>
constexpr decltype(auto) visit_native(ColumnType type, Visitor&& visitor) {
  using enum ColumnType;
  switch (type) {
    case BOOL: return visitor.template operator()<bool>();
    case INT2: return visitor.template operator()<int16_t>();
    case INT4:
    case DATE: return visitor.template operator()<int32_t>();
    case INT8:
    case TIME:
    case TIMESTAMP:
    case TIMESTAMPTZ: return visitor.template operator()<int64_t>();
    case FLOAT4: return visitor.template operator()<float>();
    case FLOAT8: return visitor.template operator()<double>();
    case INTERVAL: return visitor.template operator()<MonthDayNano>();
    case DECIMAL:
    case BINARY: return visitor.template operator()<std::string_view>();
  }
  std::unreachable();
}

/// Whether values of `type` are held as T.
template <class T>
constexpr bool has_native(ColumnType type) {
  return visit_native(type, []<class Actual>() { return std::is_same_v<Actual, T>; });
}

}  // namespace velmora

template <>
struct fmt::formatter<velmora::ColumnType> : fmt::formatter<fmt::string_view> {
  auto format(velmora::ColumnType type, fmt::format_context& context) const {
    return fmt::format_to(context.out(), "{}", velmora::name_of(type));
  }
};
