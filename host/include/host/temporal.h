// Dates and times: the broken-down record, and the packed integers that are stored and that sort as the values do.
//
//   packed date        year << 9 | month << 5 | day; month and day may be 0
//   packed date-time   packed date << 37 | microsecond of the day
//   packed time        signed microseconds
//
// The time zone is always UTC, so a TIMESTAMP is a DATETIME of smaller range.
#pragma once

#include <cstdint>

namespace velmora::host {

struct MYSQL_TIME {
  enum class Kind : uint8_t { kDate, kDatetime, kTime };

  unsigned year = 0, month = 0, day = 0;
  unsigned hour = 0, minute = 0, second = 0;
  /// Microseconds.
  unsigned second_part = 0;
  bool neg = false;
  Kind time_type = Kind::kDatetime;
};

inline constexpr int64_t kMicrosPerSecond = 1'000'000;
inline constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
inline constexpr unsigned kMaxYear = 9999;
inline constexpr int kPackedDayBits = 5;
inline constexpr int kPackedClockBits = 37;

constexpr int32_t pack_date(unsigned year, unsigned month, unsigned day) {
  return static_cast<int32_t>(year << 9 | month << kPackedDayBits | day);
}
constexpr int64_t pack_datetime(int32_t date, int64_t micros_of_day) {
  return int64_t{date} << kPackedClockBits | micros_of_day;
}
constexpr int32_t packed_date_of(int64_t datetime) { return static_cast<int32_t>(datetime >> kPackedClockBits); }
constexpr int64_t packed_clock_of(int64_t datetime) { return datetime & ((int64_t{1} << kPackedClockBits) - 1); }

/// The hours, minutes, seconds and fraction as microseconds, with the record's sign.
constexpr int64_t clock_micros(const MYSQL_TIME& time) {
  const int64_t seconds = (int64_t{time.hour} * 60 + time.minute) * 60 + time.second;
  const int64_t micros = seconds * kMicrosPerSecond + time.second_part;
  return time.neg ? -micros : micros;
}

constexpr MYSQL_TIME TIME_from_longlong_time_packed(int64_t packed) {
  const int64_t micros = packed < 0 ? -packed : packed;
  const auto seconds = static_cast<unsigned>(micros / kMicrosPerSecond);
  return {.hour = seconds / 3600,
          .minute = seconds / 60 % 60,
          .second = seconds % 60,
          .second_part = static_cast<unsigned>(micros % kMicrosPerSecond),
          .neg = packed < 0,
          .time_type = MYSQL_TIME::Kind::kTime};
}

constexpr MYSQL_TIME TIME_from_longlong_datetime_packed(int64_t packed) {
  MYSQL_TIME time = TIME_from_longlong_time_packed(packed_clock_of(packed));
  const auto date = static_cast<unsigned>(packed_date_of(packed));
  time.year = date >> 9;
  time.month = date >> kPackedDayBits & 15;
  time.day = date & 31;
  time.time_type = MYSQL_TIME::Kind::kDatetime;
  return time;
}

}  // namespace velmora::host
