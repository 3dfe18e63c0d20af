// The fields and units of dates and times, and the words by which SQL names them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora {

enum class DateToken : uint8_t {
  DtkNumber,
  DtkString,
  DtkDate,
  DtkTime,
  DtkTz,
  DtkAgo,
  DtkSpecial,
  DtkInvalid,
  DtkCurrent,
  DtkEarly,
  DtkLate,
  DtkEpoch,
  DtkNow,
  DtkYesterday,
  DtkToday,
  DtkTomorrow,
  DtkZULU,
  DtkDelta,
  DtkSecond,
  DtkMinute,
  DtkHour,
  DtkDay,
  DtkWeek,
  DtkMonth,
  DtkQuarter,
  DtkYear,
  DtkDecade,
  DtkCentury,
  DtkMillennium,
  DtkMillisec,
  DtkMicrosec,
  DtkJulian,
  DtkDow,
  DtkDoy,
  DtkTzHour,
  DtkTzMinute,
  DtkISOYear,
  DtkISODow,
};

inline constexpr size_t kDateTokenCount = static_cast<size_t>(DateToken::DtkISODow) + 1;

std::span<const std::string_view> enum_names(DateToken);

/// The token of a unit word such as "hours", in any letter case.
std::optional<DateToken> date_token_from_str(std::string_view word);

}  // namespace velmora
