// From the host's packed dates to day numbers.
#pragma once

#include <cstdint>

#include "host/temporal.h"

namespace velmora::storage {

/// Looks the start of the month up, which is several times as fast as the arithmetic. Cheap to make.
class Calendar {
 public:
  Calendar();

  /// Days since 2000-01-01. The date is not checked: a month or day of 0 counts as the one before the first.
  int32_t days(int32_t packed_date) const {
    return month_starts_[packed_date >> host::kPackedDayBits] + (packed_date & ((1 << host::kPackedDayBits) - 1));
  }

  /// Microseconds since 2000-01-01 00:00:00.
  int64_t micros(int64_t packed_datetime) const {
    return days(host::packed_date_of(packed_datetime)) * host::kMicrosPerDay + host::packed_clock_of(packed_datetime);
  }

 private:
  /// The number of each month's day 0.
  const int32_t* month_starts_;
};

}  // namespace velmora::storage
