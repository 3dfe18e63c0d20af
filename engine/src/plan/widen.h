// Key values of any width as the one type in which they are compared.
#pragma once

#include <optional>

#include "typ/value.h"

namespace velmora {

/// Nothing unless the value is an INT2, INT4 or INT8.
inline std::optional<int64_t> widen_integer(const Value& value) {
  using enum ColumnType;
  switch (value.type()) {
    case INT2: return value_to_native<INT2>(value);
    case INT4: return value_to_native<INT4>(value);
    case INT8: return value_to_native<INT8>(value);
    default: return std::nullopt;
  }
}

/// Nothing unless the value is a FLOAT4 or FLOAT8.
inline std::optional<double> widen_float(const Value& value) {
  using enum ColumnType;
  switch (value.type()) {
    case FLOAT4: return value_to_native<FLOAT4>(value);
    case FLOAT8: return value_to_native<FLOAT8>(value);
    default: return std::nullopt;
  }
}

}  // namespace velmora
