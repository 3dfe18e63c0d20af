// The fields of times and timestamps, as SQL's date_part gives them. The token is a template argument, so that a
// column loop holds the arithmetic of one field and nothing else.
#pragma once

#include "typ/temporal/date_token.h"
#include "typ/temporal/timestamp.h"

namespace velmora {

constexpr bool is_time_field(DateToken token) {
  using enum DateToken;
  return token == DtkHour || token == DtkMinute || token == DtkSecond || token == DtkMillisec || token == DtkMicrosec;
}

constexpr bool is_timestamp_field(DateToken token) {
  using enum DateToken;
  return token >= DtkSecond && token != DtkTzHour && token != DtkTzMinute;
}

template <DateToken Token>
  requires(is_time_field(Token))
constexpr double time_part(Time time) {
  using enum DateToken;
  const auto second = static_cast<double>(time.second());
  const auto microsecond = static_cast<double>(time.microsecond());
  switch (Token) {
    case DtkHour: return static_cast<double>(time.hour());
    case DtkMinute: return static_cast<double>(time.minute());
    case DtkSecond: return second + microsecond / 1e6;
    case DtkMillisec: return second * 1e3 + microsecond / 1e3;
    default: return second * 1e6 + microsecond;
  }
}

namespace detail {

/// The number of a century or millennium. They count from 1 and from -1, like the years that they begin with.
constexpr int32_t period_of_year(int32_t year, int32_t length) {
  return year > 0 ? (year + length - 1) / length : -((length - year) / length);
}

template <DateToken Token>
constexpr int32_t day_part(int32_t day_number) {
  using enum DateToken;
  const auto [year, month, day] = day2ymd(day_number);
  switch (Token) {
    case DtkDay: return day;
    case DtkWeek: return date2isoweek(year, month, day);
    case DtkMonth: return month;
    case DtkQuarter: return (month - 1) / 3 + 1;
    case DtkYear: return period_of_year(year, 1);
    case DtkDecade: return year > 0 ? year / 10 : -((9 - year) / 10);
    case DtkCentury: return period_of_year(year, 100);
    case DtkMillennium: return period_of_year(year, 1000);
    case DtkDow: return day_of_week(day_number);
    case DtkISODow: return iso_day_of_week(day_number);
    case DtkDoy: return day_of_year(day_number);
    default: return period_of_year(date2isoyear(year, month, day), 1);
  }
}

}  // namespace detail

/// Defined for every input, but meaningless unless `timestamp.is_in_calendar()`.
template <DateToken Token>
  requires(is_timestamp_field(Token))
constexpr double timestamp_part(Timestamp timestamp) {
  const Time time = timestamp.time_of_day();
  if constexpr (is_time_field(Token)) {
    return time_part<Token>(time);
  } else if constexpr (Token == DateToken::DtkJulian) {
    const auto whole_seconds = static_cast<int32_t>(time.micros / kMicrosPerSecond);
    const double seconds = whole_seconds + static_cast<double>(time.microsecond()) / 1e6;
    return timestamp.day_number() + kJulianEpoch + seconds / 86'400;
  } else {
    return detail::day_part<Token>(timestamp.day_number());
  }
}

}  // namespace velmora
