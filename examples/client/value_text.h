// What the values in a column mean, shown by writing each kind as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace example {

struct Interval {
  int32_t months;
  int32_t days;
  int64_t nanoseconds;
};

/// Days since 2000-01-01. The two extremes are the infinities, here and in a timestamp.
std::string date_text(int32_t days);
/// Microseconds since midnight.
std::string time_text(int64_t microseconds);
/// Microseconds since 2000-01-01 00:00:00.
std::string timestamp_text(int64_t microseconds);
std::string interval_text(Interval interval);

/// 16-bit words: the sign (-1, 0, 1, or 2 for NaN), the power of 10000 of the first digit, and the base-10000 digits.
/// There is no display scale: 2.50 arrives as 2.5.
std::string decimal_text(std::string_view bytes);

/// Text and binary data are one type. Control characters come out as escapes.
std::string printable_text(std::string_view bytes);

}  // namespace example
