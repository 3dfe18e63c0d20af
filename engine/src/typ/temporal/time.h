// TIME values: a time of day, or in MySQL any span of hours, which may be negative or longer than a day.
#pragma once

#include <cstdint>
#include <string>

#include "base/wrapping.h"
#include "typ/column_type.h"

namespace velmora {

inline constexpr int64_t kNanosPerMicro = 1000;
inline constexpr int64_t kMicrosPerSecond = 1'000'000;
inline constexpr int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;
inline constexpr int64_t kMicrosPerHour = 60 * kMicrosPerMinute;
inline constexpr int64_t kMicrosPerDay = 24 * kMicrosPerHour;

struct Time {
  /// The time of day at `micros` after any midnight.
  static constexpr Time within_day(int64_t micros) {
    const int64_t rest = micros % kMicrosPerDay;
    return {rest < 0 ? rest + kMicrosPerDay : rest};
  }

  /// The fields of a negative time are all negative.
  constexpr int64_t hour() const { return micros / kMicrosPerHour; }
  constexpr int64_t minute() const { return micros % kMicrosPerHour / kMicrosPerMinute; }
  constexpr int64_t second() const { return micros % kMicrosPerMinute / kMicrosPerSecond; }
  constexpr int64_t microsecond() const { return micros % kMicrosPerSecond; }

  /// Both ignore months and days, and go round the clock.
  constexpr Time add_interval(MonthDayNano interval) const {
    return within_day(wrapping_add(micros, interval.ns / kNanosPerMicro));
  }
  constexpr Time sub_interval(MonthDayNano interval) const {
    return within_day(wrapping_sub(micros, interval.ns / kNanosPerMicro));
  }

  /// Never folded into days.
  constexpr MonthDayNano sub(Time other) const {
    return {.ns = wrapping_mul(wrapping_sub(micros, other.micros), kNanosPerMicro)};
  }

  /// "10:20:30", "10:20:30.500000" or "-838:59:59".
  std::string to_str() const;

  /// Since midnight.
  int64_t micros = 0;
};

}  // namespace velmora
