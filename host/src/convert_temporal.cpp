#include <algorithm>
#include <chrono>
#include <tuple>

#include "convert.h"
#include "decimal_text.h"

namespace velmora::host {
namespace {

constexpr int64_t kMaxTime = clock_micros({.hour = 838, .minute = 59, .second = 59, .second_part = 999'999});
constexpr int64_t kMaxDatetime = pack_datetime(pack_date(kMaxYear, 12, 31), kMicrosPerDay - 1);
constexpr int64_t kMinTimestamp = pack_datetime(pack_date(1970, 1, 1), kMicrosPerSecond);
constexpr int64_t kMaxTimestamp =
    pack_datetime(pack_date(2038, 1, 19), clock_micros({.hour = 3, .minute = 14, .second = 7, .second_part = 999'999}));

/// A packed value, or the one next to the given value if that has no packed form.
struct Packed {
  int64_t value;
  Fit fit = Fit::kExact;

  void move_to(int64_t other) {
    if (other != value) fit = other < value ? Fit::kBelow : Fit::kAbove;
    value = other;
  }
};

/// Takes a number and then `terminator`, unless that is NUL.
std::optional<int64_t> take_number(std::string_view& text, char terminator) {
  constexpr int64_t kBeyondEveryRange = 1'000'000'000;
  const std::string_view digits = take_digits(text);
  if (digits.empty() || (terminator && !take_char(text, terminator))) return std::nullopt;
  int64_t number = 0;
  for (const char digit : digits) number = std::min(number * 10 + (digit - '0'), kBeyondEveryRange);
  return number;
}

/// H:MM:SS[.fraction] as microseconds.
std::optional<Packed> parse_clock(std::string_view text) {
  const auto hour = take_number(text, ':');
  const auto minute = take_number(text, ':');
  const DecimalText second(text);
  if (!hour || !minute || *minute > 59 || !second.is_whole_text || !is_digit(text.front())) return std::nullopt;
  const int64_t whole_seconds = take_number(text, 0).value_or(0);
  if (whole_seconds > 59) return std::nullopt;
  return Packed{((*hour * 60 + *minute) * 60 + whole_seconds) * kMicrosPerSecond + second.fraction_at(6),
                second.is_finer_than(6) ? Fit::kBelow : Fit::kExact};
}

std::optional<Packed> parse_time(std::string_view text) {
  const bool negative = take_char(text, '-');
  const std::optional<Packed> clock = parse_clock(text);
  if (!clock || !negative) return clock;
  return Packed{-clock->value, clock->fit == Fit::kExact ? Fit::kExact : Fit::kAbove};
}

bool is_valid_day(int64_t year, int64_t month, int64_t day) {
  if (month > 12 || day > 31) return false;
  if (month == 0 || day <= 28) return true;
  // The calendar repeats every 400 years.
  return (std::chrono::year(static_cast<int>(year % 400)) / static_cast<int>(month) / static_cast<int>(day)).ok();
}

/// Before the year 0 there is only the zero date, which counts as November 30 of the year -1.
Packed fit_to_zero_date(int64_t year, int64_t month, int64_t day, int64_t clock) {
  const auto order = std::tuple(-1, 11, 30, 0) <=> std::tuple(year, month, day, clock);
  if (order == 0) return {0};
  return {0, order < 0 ? Fit::kBelow : Fit::kAbove};
}

/// Y-M-D[ H:MM:SS[.fraction]][ BC], or an infinity.
std::optional<Packed> parse_datetime(std::string_view text) {
  if (text == "infinity") return Packed{kMaxDatetime, Fit::kBelow};
  if (text == "-infinity") return Packed{0, Fit::kAbove};
  const bool before_christ = text.ends_with(" BC");
  if (before_christ) text.remove_suffix(3);

  auto year = take_number(text, '-');
  const auto month = take_number(text, '-');
  const auto day = take_number(text, 0);
  if (!year || !month || !day) return std::nullopt;
  if (before_christ) year = 1 - *year;
  std::optional<Packed> clock = Packed{0};
  if (!text.empty()) clock = take_char(text, ' ') ? parse_clock(text) : std::nullopt;
  if (!clock || clock->value >= kMicrosPerDay || !is_valid_day(*year, *month, *day)) return std::nullopt;

  if (*year > kMaxYear) return Packed{kMaxDatetime, Fit::kBelow};
  if (*year < 0) return fit_to_zero_date(*year, *month, *day, clock->value);
  return Packed{pack_datetime(pack_date(*year, *month, *day), clock->value), clock->fit};
}

}  // namespace

Fit store_temporal(const ColumnDef& column, std::string_view text, char* slot) {
  const bool is_time = column.type == FieldType::kTime;
  std::optional<Packed> packed = is_time ? parse_time(text) : parse_datetime(text);
  if (!packed) return Fit::kInvalid;

  if (is_time) packed->move_to(std::clamp(packed->value, -kMaxTime, kMaxTime));
  if (column.type == FieldType::kTimestamp) {
    packed->move_to(packed->value < kMinTimestamp ? 0 : std::min(packed->value, kMaxTimestamp));
  }
  const bool is_date = column.type == FieldType::kDate;
  const int64_t clock = is_time ? packed->value : packed_clock_of(packed->value);
  if (clock != 0) packed->move_to(packed->value - clock % (is_date ? kMicrosPerDay : kPowersOfTen[6 - column.scale]));

  is_date ? write_unaligned(slot, packed_date_of(packed->value)) : write_unaligned(slot, packed->value);
  return packed->fit;
}

}  // namespace velmora::host
