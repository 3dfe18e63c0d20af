/*
 * Converts a value to the type of an index column and reports how the result lies to the original:
 * equal, rounded to one side, or out of range. The scan keys use this to adjust a bound's
 * strictness, or to drop a value that no entry can equal.
 */
#include "plan/indexscan/utils.h"

#include <limits>

#include "base/panic.h"
#include "plan/widen.h"
#include "typ/temporal/date.h"

namespace velmora {
namespace {

using enum ColumnType;
using enum Conversion;

template <ColumnType Target, class Wide>
ConvertedValue narrow(const Value& value, std::optional<Wide> number) {
  using Limits = std::numeric_limits<Native<Target>>;
  if (!number) {
    panic("not implemented: convert {} to {}", value.debug_string(), Limits::is_integer ? "integer" : "float");
  }
  // Checked before the cast, which could not represent such a number. A NaN fails each comparison
  // here and comes out as Exact, so callers must test for it.
  if (*number > Limits::max()) return {AboveRange};
  if (*number < Limits::lowest()) return {BelowRange};
  const auto result = static_cast<Native<Target>>(*number);
  if (result < *number) return {RoundedDown, Value::of<Target>(result)};
  return {result > *number ? RoundedUp : Exact, Value::of<Target>(result)};
}

ConvertedValue to_date(Timestamp timestamp) {
  if (timestamp.is_infinite()) return {timestamp.micros < 0 ? BelowRange : AboveRange};
  // Noon of a day gives that day as RoundedDown, so an upper bound there includes the day and a
  // lower one excludes it.
  return {timestamp.micros % kMicrosPerDay == 0 ? Exact : RoundedDown, Value::of<DATE>(timestamp.day_number())};
}

}  // namespace

ConvertedValue try_convert_value(const Value& value, ColumnType target) {
  if (value.type() == target) return {Exact, value};
  if (target == INT2) return narrow<INT2>(value, widen_integer(value));
  if (target == INT4) return narrow<INT4>(value, widen_integer(value));
  if (target == INT8) return narrow<INT8>(value, widen_integer(value));
  if (target == FLOAT4) return narrow<FLOAT4>(value, widen_float(value));
  if (target == FLOAT8) return narrow<FLOAT8>(value, widen_float(value));
  if (target == DATE && value.type() == TIMESTAMP) return to_date({value_to_native<TIMESTAMP>(value)});
  if (target == TIMESTAMP && value.type() == DATE) {
    return {Exact, Value::of<TIMESTAMP>(Date{value_to_native<DATE>(value)}.to_timestamp().micros)};
  }
  // Other pairs keep their own type, so Exact alone does not promise the target type.
  return {Exact, value};
}

}  // namespace velmora
