/*
 * Finds the token behind a unit word and lists the names of the enumerators. A lookup lowers a
 * copy of the word and compares it whole with the rows of `DATETOKEN_MAP`, in order, until one
 * holds it. Tokens without a row, such as DtkEpoch and DtkJulian, are not reachable by a word
 * here.
 */
#include "typ/temporal/date_token.h"

#include <algorithm>
#include <array>
#include <string>

namespace velmora {
namespace {

using enum DateToken;

struct UnitWords {
  DateToken token;
  std::array<std::string_view, 6> words;
};

/// Long words stand cut to ten letters, and only that form is known.
constexpr UnitWords DATETOKEN_MAP[] = {
    {DtkAgo, {"ago"}},
    {DtkCentury, {"c", "cent", "centuries", "century"}},
    {DtkDay, {"d", "day", "days"}},
    {DtkDecade, {"dec", "decade", "decades", "decs"}},
    {DtkHour, {"h", "hour", "hours", "hr", "hrs"}},
    {DtkMinute, {"m", "min", "mins", "minute", "minutes"}},
    {DtkMicrosec, {"microsecon", "us", "usec", "usecs", "usecond", "useconds"}},
    {DtkMillennium, {"mil", "mils", "millennia", "millennium"}},
    {DtkMillisec, {"millisecon", "ms", "msec", "msecs", "msecond", "mseconds"}},
    {DtkMonth, {"mon", "mons", "month", "months"}},
    {DtkQuarter, {"qrt", "quarter"}},
    {DtkSecond, {"s", "sec", "secs", "second", "seconds"}},
    {DtkTz, {"timezone"}},
    {DtkTzHour, {"timezone_h"}},
    {DtkTzMinute, {"timezone_m"}},
    {DtkWeek, {"w", "week", "weeks"}},
    {DtkYear, {"y", "year", "years", "yr", "yrs"}},
    {DtkISOYear, {"isoyear"}},
    {DtkDow, {"dow"}},
    {DtkISODow, {"isodow"}},
    {DtkDoy, {"doy"}},
};

/// Enough of Unicode's mapping to find ASCII words: the Kelvin sign is the only other letter that lowers to ASCII.
std::string to_lower(std::string_view word) {
  constexpr std::string_view kKelvinSign = "\u212A";
  std::string lower(word);
  // The sign takes three bytes in UTF-8 and shrinks to one, so "wee" followed by it becomes
  // "week". `at` then stands on the new k, and the next search goes on from there.
  for (size_t at = 0; (at = lower.find(kKelvinSign, at)) != std::string::npos;)
    lower.replace(at, kKelvinSign.size(), "k");
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::span<const std::string_view> enum_names(DateToken) {
  // The position of a name is the value of its enumerator, so both lists must keep the same order.
  // The assertion below compares only their lengths and would let two swapped names pass.
  static constexpr std::string_view kNames[] = {
      "DtkNumber",     "DtkString",   "DtkDate",     "DtkTime",    "DtkTz",     "DtkAgo",    "DtkSpecial",
      "DtkInvalid",    "DtkCurrent",  "DtkEarly",    "DtkLate",    "DtkEpoch",  "DtkNow",    "DtkYesterday",
      "DtkToday",      "DtkTomorrow", "DtkZULU",     "DtkDelta",   "DtkSecond", "DtkMinute", "DtkHour",
      "DtkDay",        "DtkWeek",     "DtkMonth",    "DtkQuarter", "DtkYear",   "DtkDecade", "DtkCentury",
      "DtkMillennium", "DtkMillisec", "DtkMicrosec", "DtkJulian",  "DtkDow",    "DtkDoy",    "DtkTzHour",
      "DtkTzMinute",   "DtkISOYear",  "DtkISODow"};
  static_assert(std::size(kNames) == kDateTokenCount);
  return kNames;
}

std::optional<DateToken> date_token_from_str(std::string_view word) {
  // Rows with fewer than six words are padded with empty views. An empty word would equal the
  // padding of the first row and come back as DtkAgo.
  if (word.empty()) return std::nullopt;
  const std::string lower = to_lower(word);
  for (const auto& [token, words] : DATETOKEN_MAP) {
    // Nothing is cut here: "microseconds" finds no row, while "microsecon" gives DtkMicrosec.
    if (std::ranges::count(words, lower) != 0) return token;
  }
  return std::nullopt;
}

}  // namespace velmora
