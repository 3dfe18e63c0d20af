// The values of the MySQL binary protocol, and their conversion to and from the engine's. No time zone enters it, and
// what it does not cover is a panic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "base/scope.h"
#include "typ/value.h"

namespace velmora {

struct ClientClock {
  uint32_t hour = 0;  // of a time, also beyond a day
  uint32_t minute = 0;
  uint32_t second = 0;
  uint32_t microsecond = 0;
};

struct ClientDateTime {
  uint32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  ClientClock clock;
};

struct ClientTime {
  bool negative = false;
  ClientClock clock;
};

/// NULL first. Bytes are borrowed; an unsigned integer is one that does not fit the signed kind.
using ClientValue =
    std::variant<std::monostate, std::string_view, int64_t, uint64_t, float, double, ClientDateTime, ClientTime>;

/// The result borrows from the value or from `scope`.
std::optional<Value> from_mysql_value(const ClientValue& value, ColumnType type, Scope& scope);

/// The result borrows from `scope`.
ClientValue to_mysql_value(const std::optional<Value>& value, Scope& scope);

}  // namespace velmora
