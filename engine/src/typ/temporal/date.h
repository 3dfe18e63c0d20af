// DATE values. As with timestamps, the arithmetic is defined for every input and wraps where a result does not fit.
#pragma once

#include <cstdint>
#include <string>

#include "typ/temporal/timestamp.h"

namespace velmora {

struct Date {
  static constexpr int32_t kMinusInfinity = INT32_MIN;
  static constexpr int32_t kInfinity = INT32_MAX;

  /// The day in which a timestamp lies. Infinities keep their sign.
  static constexpr Date from_timestamp(Timestamp timestamp) {
    if (timestamp.is_infinite()) return {timestamp.micros < 0 ? kMinusInfinity : kInfinity};
    return {timestamp.day_number()};
  }

  constexpr bool is_infinite() const { return days == kMinusInfinity || days == kInfinity; }

  /// The midnight that begins the day. Infinities keep their sign, and a date beyond the range of timestamps gives the
  /// first or last finite one, so that comparisons come out right.
  constexpr Timestamp to_timestamp() const {
    constexpr int32_t kLastDay = Timestamp::kInfinity / kMicrosPerDay;
    if (days > kLastDay) return {Timestamp::kInfinity - (days == kInfinity ? 0 : 1)};
    if (days < -kLastDay) return {Timestamp::kMinusInfinity + (days == kMinusInfinity ? 0 : 1)};
    return {days * kMicrosPerDay};
  }

  // Whatever is added to an infinite date or taken from it, the result is the infinity of the same sign.
  constexpr Date add_days(int32_t count) const { return {is_infinite() ? days : wrapping_add(days, count)}; }
  constexpr Date sub_days(int32_t count) const { return {is_infinite() ? days : wrapping_sub(days, count)}; }
  constexpr Timestamp add_time(Time time) const {
    return {wrapping_add(to_timestamp().micros, is_infinite() ? 0 : time.micros)};
  }
  constexpr Timestamp add_interval(MonthDayNano interval) const {
    return is_infinite() ? to_timestamp() : Timestamp::shifted(days, {}, interval, 1);
  }
  constexpr Timestamp sub_interval(MonthDayNano interval) const {
    return is_infinite() ? to_timestamp() : Timestamp::shifted(days, {}, interval, -1);
  }

  /// The days from `other` to this date. Meaningless if either is infinite.
  constexpr int32_t sub(Date other) const { return wrapping_sub(days, other.days); }

  /// "2000-02-29", "0001-01-01 BC", "infinity" or "-infinity".
  std::string to_str() const;

  /// Since 2000-01-01.
  int32_t days = 0;
};

}  // namespace velmora
