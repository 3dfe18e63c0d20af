// Bringing a key value to the type of its index column.
#pragma once

#include "typ/value.h"

namespace velmora {

enum class Conversion : uint8_t {
  Exact,
  // The type has no value between the given one and the result.
  RoundedDown,
  RoundedUp,
  // The given value lies beyond all values of the type, and there is no result.
  AboveRange,
  BelowRange,
};

struct ConvertedValue {
  Conversion outcome;
  Value value = {};
};

/// Converts among the integers, among the floats, and between DATE and TIMESTAMP. Any other value for an integer or
/// float type is a panic; for the other types it comes back unchanged.
ConvertedValue try_convert_value(const Value& value, ColumnType target);

}  // namespace velmora
