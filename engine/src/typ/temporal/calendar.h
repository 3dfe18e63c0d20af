// The proleptic Gregorian calendar, over day numbers that count from 2000-01-01.
//
// The functions are exact from 1 March 4801 BC on. They are defined for every input, so that a column loop may run them
// on whatever a NULL slot holds, and free of tables and loops, so that it can be vectorised.
#pragma once

#include <cstdint>

#include "base/wrapping.h"

namespace velmora {

/// The Julian day number of 2000-01-01.
inline constexpr int32_t kJulianEpoch = 2'451'545;

/// The year is astronomical: 0 is 1 BC.
struct CalendarDate {
  bool operator==(const CalendarDate&) const = default;

  int32_t year;
  int32_t month;
  int32_t day;
};

constexpr CalendarDate julian2date(int32_t julian_day) {
  // Counts from a 1 March, so that a leap day ends its year, and puts back the leap days that centuries drop: every
  // four years then have 1461 days.
  uint32_t days = static_cast<uint32_t>(julian_day) + 32'044;
  const uint32_t eras = days / 146'097;
  days += 60 + eras * 3 + (days % 146'097 * 4 + 3) / 146'097;

  const uint32_t day_of_cycle = days % 1461;
  const uint32_t year_of_cycle = day_of_cycle * 4 / 1461;
  const uint32_t day_of_year = (year_of_cycle != 0 ? (day_of_cycle + 305) % 365 : (day_of_cycle + 306) % 366) + 123;
  const uint32_t month = day_of_year * 2141 / 65'536;
  return {.year = static_cast<int32_t>(days / 1461 * 4 + year_of_cycle) - 4800,
          .month = static_cast<int32_t>((month + 10) % 12 + 1),
          .day = static_cast<int32_t>(day_of_year - 7834 * month / 256)};
}

/// Month 0 is December of the year before, and a day beyond the end of its month runs on into the next ones.
constexpr int32_t date2julian(int32_t year, int32_t month, int32_t day) {
  const bool after_leap_day = month > 2;
  const int32_t years = wrapping_add(year, after_leap_day ? 4800 : 4799);
  const int32_t month_start = wrapping_mul(wrapping_add(month, after_leap_day ? 1 : 13), 7834) / 256;
  const int32_t leap_days = years / 4 - years / 100 + years / 400;
  return wrapping_add(wrapping_add(wrapping_mul(years, 365), day), leap_days + month_start - 32'167);
}

constexpr CalendarDate day2ymd(int32_t day_number) { return julian2date(wrapping_add(day_number, kJulianEpoch)); }

constexpr int32_t ymd2day(int32_t year, int32_t month, int32_t day) {
  return wrapping_sub(date2julian(year, month, day), kJulianEpoch);
}

/// Keeps the day of the month without clamping it: a month after 2001-01-31 is 2001-03-03.
constexpr int32_t add_months(int32_t day_number, int32_t months) {
  if (months == 0) return day_number;
  const CalendarDate date = day2ymd(day_number);
  const int32_t total = wrapping_add(date.month, months);
  const int32_t years = total / 12 - (total % 12 < 0 ? 1 : 0);
  return ymd2day(date.year + years, wrapping_sub(total, wrapping_mul(years, 12)), date.day);
}

/// 0 for Sunday to 6 for Saturday.
constexpr int32_t day_of_week(int32_t day_number) { return (day_number % 7 + 13) % 7; }

/// 1 for Monday to 7 for Sunday.
constexpr int32_t iso_day_of_week(int32_t day_number) { return (day_number % 7 + 12) % 7 + 1; }

/// From 1.
constexpr int32_t day_of_year(int32_t day_number) {
  return wrapping_sub(day_number, ymd2day(day2ymd(day_number).year, 1, 0));
}

/// An ISO 8601 week belongs to the year of its Thursday.
constexpr int32_t thursday_of_week(int32_t year, int32_t month, int32_t day) {
  const int32_t day_number = ymd2day(year, month, day);
  return wrapping_add(day_number, 4 - iso_day_of_week(day_number));
}

constexpr int32_t date2isoweek(int32_t year, int32_t month, int32_t day) {
  return wrapping_add(day_of_year(thursday_of_week(year, month, day)), 6) / 7;
}

constexpr int32_t date2isoyear(int32_t year, int32_t month, int32_t day) {
  return day2ymd(thursday_of_week(year, month, day)).year;
}

}  // namespace velmora
