/*
 * Checks calendar arithmetic and the printed and field forms of dates and times, with 2000-01-01
 * as day zero. The calendar test walks day by day, compares the conversions with std::chrono and
 * carries its own ISO week count along. The other tests run fixed inputs against expected results,
 * many at edges such as infinities, BC years and negative counts.
 */
#include <chrono>

#include "support/matchers.h"
#include "typ/temporal/date.h"
#include "typ/temporal/date_part.h"

namespace velmora::test {
namespace {

using enum DateToken;

// Years are astronomical: 0 is 1 BC and -99 is 100 BC.
constexpr int64_t at(int32_t year, int32_t month, int32_t day, int64_t micros = 0) {
  return ymd2day(year, month, day) * kMicrosPerDay + micros;
}

TEST(Calendar, AgreesWithTheStandardLibraryOnEveryDayOfFourteenMillennia) {
  using namespace std::chrono;
  constexpr sys_days kEpoch = 2000y / January / 1;
  int32_t week = 0;
  int32_t week_year = 0;
  for (int32_t number = -kJulianEpoch; number < ymd2day(10'000, 1, 1); ++number) {
    const sys_days today = kEpoch + days(number);
    const year_month_day expected = today;
    const auto [y, m, d] = day2ymd(number);
    ASSERT_EQ(year(y) / m / d, expected) << number;
    ASSERT_EQ(ymd2day(y, m, d), number);
    ASSERT_EQ(day_of_week(number), weekday(today).c_encoding());
    ASSERT_EQ(iso_day_of_week(number), weekday(today).iso_encoding());
    // Day 0 of January resolves to 31 December of the year before, so 1 January counts as 1.
    ASSERT_EQ(day_of_year(number), (today - sys_days(expected.year() / January / 0)).count());

    // Week 1 is the one that holds 4 January.
    if (weekday(today) == Monday) {
      // A week reaches 4 January only if its Monday lies between 29 December and 4 January; a
      // December Monday therefore opens the next year's week 1.
      const bool first = (m == 12 && d >= 29) || (m == 1 && d <= 4);
      if (first) week_year = m == 12 ? y + 1 : y;
      week = first ? 1 : week + 1;
    }
    // The counters mean nothing until a week 1 has begun, so the partial first year is skipped.
    // Year -4712 opens on a Thursday, so Monday 29 December has already set them.
    if (y > -4713) ASSERT_EQ(std::pair(date2isoyear(y, m, d), date2isoweek(y, m, d)), std::pair(week_year, week));
  }
}

TEST(Temporal, PrintsDatesTimesAndTimestamps) {
  // Negative counts round down: timestamp -1 belongs to the day before the epoch. Day -730'120
  // falls in year 0, printed as 1 BC.
  const std::pair<std::string, std::string_view> cases[] = {
      {Date{59}.to_str(), "2000-02-29"},
      {Date{-730'119}.to_str(), "0001-01-01"},
      {Date{-730'120}.to_str(), "0001-12-31 BC"},
      {Date{INT32_MIN}.to_str(), "-infinity"},
      {Time{0}.to_str(), "00:00:00"},
      {Time{37'230'500'000}.to_str(), "10:20:30.500000"},
      {Time{-5'400'000'001}.to_str(), "-01:30:00.000001"},
      {Time{838 * kMicrosPerHour}.to_str(), "838:00:00"},
      {*Timestamp{-1}.to_str(), "1999-12-31 23:59:59.999999"},
      {*Timestamp{INT64_MAX}.to_str(), "infinity"},
      {*TimestampTz{0}.to_str(true), "2000-01-01 00:00:00"},
      {*TimestampTz{Timestamp::kCalendarStart}.to_str(false), "4714-11-24 00:00:00+00 BC"},
      {*TimestampTz{INT64_MIN}.to_str(false), "-infinity"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  EXPECT_THAT(Timestamp{Timestamp::kCalendarStart - 1}.to_str(), FailsWith("Timestamp out of range."));
}

TEST(Temporal, FindsUnitWordsOnlyAsTheyAreListed) {
  // Case is ignored, even for the Kelvin sign U+212A, whose lower case is a plain k. Matching is
  // otherwise exact: "MicroSecon" is found, "microseconds" is not.
  const std::pair<std::string_view, std::optional<DateToken>> cases[] = {
      {"HOURS", DtkHour},   {"MicroSecon", DtkMicrosec}, {"qrt", DtkQuarter}, {"wee\u212A", DtkWeek},
      {"microseconds", {}}, {"timezone_hour", {}},       {"epoch", {}},       {"", {}},
  };
  for (const auto& [word, token] : cases) EXPECT_EQ(date_token_from_str(word), token) << word;
}

TEST(Temporal, CountsYearsAndLongerPeriodsWithoutAZero) {
  const auto periods = [](int32_t year) {
    // 1 June lies well inside its ISO year, so both year fields agree.
    const Timestamp timestamp{at(year, 6, 1)};
    return std::array{timestamp_part<DtkYear>(timestamp), timestamp_part<DtkISOYear>(timestamp),
                      timestamp_part<DtkDecade>(timestamp), timestamp_part<DtkCentury>(timestamp),
                      timestamp_part<DtkMillennium>(timestamp)};
  };
  using testing::ElementsAre;
  EXPECT_THAT(periods(2001), ElementsAre(2001, 2001, 200, 21, 3));
  EXPECT_THAT(periods(2000), ElementsAre(2000, 2000, 200, 20, 2));
  EXPECT_THAT(periods(1), ElementsAre(1, 1, 0, 1, 1));
  // Year, century and millennium step from 1 to -1, but decade is the astronomical year divided by
  // 10 and rounded down, so it has a 0.
  EXPECT_THAT(periods(0), ElementsAre(-1, -1, 0, -1, -1));
  EXPECT_THAT(periods(-99), ElementsAre(-100, -100, -10, -1, -1));
  EXPECT_THAT(periods(-1000), ElementsAre(-1001, -1001, -100, -11, -2));
}

}  // namespace
}  // namespace velmora::test
