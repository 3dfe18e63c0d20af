/*
 * Turns single values, as numbers or raw bytes, into text without keeping any state. Dates are
 * moved to the Unix epoch so that the C library can split them. A timestamp is cut into a day and
 * a time of that day, which go through the functions for those. Times and decimals are first
 * written with a full fraction and then stripped of its trailing zeros.
 */
#include "value_text.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace example {
namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;
// 30 years of 365 days and the 7 leap days from 1972 to 1996.
constexpr int64_t kDaysFrom1970To2000 = 10'957;

/// "1.500" is "1.5", and "1.000" is "1".
std::string without_spare_zeros(std::string number) {
  // The number must contain a point, or "100" would shrink to "1".
  number.erase(number.find_last_not_of('0') + 1);
  if (number.ends_with('.')) number.pop_back();
  return number;
}

}  // namespace

std::string date_text(int32_t days) {
  if (days == INT32_MIN || days == INT32_MAX) return days < 0 ? "-infinity" : "infinity";
  const std::time_t midnight = (days + kDaysFrom1970To2000) * kSecondsPerDay;
  std::tm date{};
  gmtime_r(&midnight, &date);
  return fmt::format("{:04}-{:02}-{:02}", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

std::string time_text(int64_t microseconds) {
  // The sign is written apart, because -0.5 seconds has 0 whole seconds and would lose it. Hours
  // do not wrap: 90,000 seconds give "25:00:00".
  const int64_t seconds = std::abs(microseconds / kMicrosPerSecond);
  return without_spare_zeros(fmt::format("{}{:02}:{:02}:{:02}.{:06}", microseconds < 0 ? "-" : "", seconds / 3600,
                                         seconds / 60 % 60, seconds % 60, std::abs(microseconds % kMicrosPerSecond)));
}

std::string timestamp_text(int64_t microseconds) {
  if (microseconds == INT64_MIN || microseconds == INT64_MAX) return microseconds < 0 ? "-infinity" : "infinity";
  const auto days = static_cast<int32_t>(microseconds / kMicrosPerDay);
  const int64_t time = microseconds % kMicrosPerDay;
  // Division rounds toward zero, so a moment before 2000 can leave a negative time, which is
  // borrowed from the day before. For -1 the day is 0 and the time -1, which becomes 1999-12-31
  // 23:59:59.999999.
  return time < 0 ? date_text(days - 1) + " " + time_text(time + kMicrosPerDay)
                  : date_text(days) + " " + time_text(time);
}

std::string interval_text(Interval interval) {
  return fmt::format("{} months {} days {}", interval.months, interval.days, time_text(interval.nanoseconds / 1000));
}

std::string decimal_text(std::string_view bytes) {
  if (bytes.size() < 4) return "";  // only the partial sum of no rows is empty
  std::vector<int16_t> words(bytes.size() / 2);
  std::memcpy(words.data(), bytes.data(), 2 * words.size());
  const int sign = words[0];
  const int weight = words[1];
  const int count = static_cast<int>(words.size()) - 2;
  if (sign == 2) return "NaN";

  std::string text = sign < 0 ? "-" : "";
  const int highest = std::max(weight, 0);
  // Runs at least down to power 0, so that the point is always written; positions without a stored
  // digit are zeros. Weight 0 with the digits 2 and 5000 gives "2.5000", then "2.5". Weight 1 with
  // the single digit 1 gives "10000.", then "10000".
  for (int power = highest; power >= std::min(weight - count + 1, 0); --power) {
    const int index = weight - power;
    const int digit = index >= 0 && index < count ? words[2 + index] : 0;
    text += fmt::format("{:0{}}{}", digit, power == highest ? 1 : 4, power == 0 ? "." : "");
  }
  return without_spare_zeros(text);
}

std::string printable_text(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Where char is signed, the bytes of a UTF-8 sequence would be negative and be escaped as
    // control characters.
    const auto code = static_cast<unsigned char>(byte);
    text += code < ' ' || code == 0x7F ? fmt::format("\\x{:02x}", code) : std::string(1, byte);
  }
  return text;
}

}  // namespace example
