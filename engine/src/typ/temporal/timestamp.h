// TIMESTAMP and TIMESTAMPTZ values. The latter count in UTC and no time zone enters any computation, so they differ
// only in their text.
//
// The arithmetic is defined for every input and wraps where a result does not fit, so that a column loop may run it on
// whatever a NULL slot holds. Callers test the stated conditions apart, and fail with `timestamp_out_of_range`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "typ/temporal/calendar.h"
#include "typ/temporal/time.h"

namespace velmora {

struct Timestamp {
  static constexpr int64_t kMinusInfinity = INT64_MIN;
  static constexpr int64_t kInfinity = INT64_MAX;
  /// Midnight of Julian day 0, 4714-11-24 BC.
  static constexpr int64_t kCalendarStart = -kJulianEpoch * kMicrosPerDay;

  constexpr bool is_infinite() const { return micros == kMinusInfinity || micros == kInfinity; }
  constexpr bool is_before_calendar() const { return micros < kCalendarStart; }
  /// Whether it has a date and a time of day.
  constexpr bool is_in_calendar() const { return !is_before_calendar() && micros != kInfinity; }

  constexpr int32_t day_number() const {
    return static_cast<int32_t>(micros / kMicrosPerDay - (micros % kMicrosPerDay < 0 ? 1 : 0));
  }
  constexpr Time time_of_day() const { return Time::within_day(micros); }

  /// Months first, then days, then the rest. Plus infinity stays. Meaningless if `is_before_calendar()`.
  constexpr Timestamp add_interval(MonthDayNano interval) const {
    return micros == kInfinity ? *this : shifted(day_number(), time_of_day(), interval, 1);
  }
  constexpr Timestamp sub_interval(MonthDayNano interval) const {
    return micros == kInfinity ? *this : shifted(day_number(), time_of_day(), interval, -1);
  }

  /// A day and a time, moved forward (`sign` 1) or back (-1) by an interval.
  static constexpr Timestamp shifted(int32_t day_number, Time time, MonthDayNano interval, int32_t sign) {
    const int32_t day =
        wrapping_add(add_months(day_number, wrapping_mul(interval.month, sign)), wrapping_mul(interval.day, sign));
    return {wrapping_add(wrapping_mul(kMicrosPerDay, day), time.micros + interval.ns / kNanosPerMicro * sign)};
  }

  /// Days and a rest of the same sign. Meaningless if either is infinite.
  constexpr MonthDayNano sub(Timestamp other) const {
    const int64_t difference = wrapping_sub(micros, other.micros);
    return {.day = static_cast<int32_t>(difference / kMicrosPerDay), .ns = difference % kMicrosPerDay * kNanosPerMicro};
  }

  /// "2000-01-01 00:00:01.500000", "infinity" or "-infinity". Fails for a finite value before the calendar.
  Result<std::string> to_str() const;

  /// Since 2000-01-01 00:00:00.
  int64_t micros = 0;
};

struct TimestampTz : Timestamp {
  /// As for Timestamp, with the zone "+00" unless it is asked for without.
  Result<std::string> to_str(bool without_zone) const;
};

/// The text of a timestamp, with `zone` after the time of a finite one.
Result<std::string> print_datetime(Timestamp timestamp, std::string_view zone);

Error timestamp_out_of_range();

}  // namespace velmora
