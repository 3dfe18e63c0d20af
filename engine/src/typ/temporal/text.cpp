// The text forms of dates, times and timestamps.

#include <fmt/format.h>

#include <cstdlib>

#include "typ/temporal/date.h"

namespace velmora {
namespace {

std::string print_infinity(bool negative) { return negative ? "-infinity" : "infinity"; }

/// The era comes last, after whatever follows the date.
std::string print_date(int32_t day_number, std::string_view following) {
  // Year 0 is 1 BC and year -4 is 5 BC, hence 1 - year for years that are not positive.
  const auto [year, month, day] = day2ymd(day_number);
  return fmt::format("{:04}-{:02}-{:02}{}{}", year > 0 ? year : 1 - year, month, day, following, year > 0 ? "" : " BC");
}

}  // namespace

std::string Date::to_str() const { return is_infinite() ? print_infinity(days < 0) : print_date(days, ""); }

std::string Time::to_str() const {
  // The sign is taken from `micros`, since the hour of a short negative time is 0 and would lose
  // it: -1'800'000'000 gives "-00:30:00".
  std::string text = fmt::format("{}{:02}:{:02}:{:02}", micros < 0 ? "-" : "", std::abs(hour()), std::abs(minute()),
                                 std::abs(second()));
  if (microsecond() != 0) text += fmt::format(".{:06}", std::abs(microsecond()));
  return text;
}

Result<std::string> Timestamp::to_str() const { return print_datetime(*this, ""); }

Result<std::string> TimestampTz::to_str(bool without_zone) const {
  return print_datetime(*this, without_zone ? "" : "+00");
}

Result<std::string> print_datetime(Timestamp timestamp, std::string_view zone) {
  // Must come before the calendar test, which would turn minus infinity into an error.
  if (timestamp.is_infinite()) return print_infinity(timestamp.micros < 0);
  if (timestamp.is_before_calendar()) return fail(timestamp_out_of_range());
  // Time and zone go in as the text that follows the date, so that the era ends up behind them:
  // "0001-01-01 00:00:00+00 BC".
  return print_date(timestamp.day_number(), fmt::format(" {}{}", timestamp.time_of_day().to_str(), zone));
}

Error timestamp_out_of_range() { return report_err("Timestamp out of range."); }

}  // namespace velmora
