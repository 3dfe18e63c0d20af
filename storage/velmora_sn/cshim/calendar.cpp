/*
 * Computes the day number of day 0 of every month once, so that a Calendar converts a date with
 * one lookup and one addition. The table is a local static: the first Calendar builds it, even
 * with several threads starting at once, and the later ones only take its address.
 */
#include "cshim/calendar.h"

#include <array>
#include <cstddef>

namespace velmora::storage {
namespace {

constexpr int32_t kJulianDayOf2000 = 2451545;

constexpr int32_t day_number(int32_t year, int32_t month, int32_t day) {
  // With years that begin in March, the leap day comes last.
  year += month > 2 ? 4800 : 4799;
  month += month > 2 ? 1 : 13;
  // For 2000-01-01 year is 6799 and month 14, so the sum is 2481635 + 1699 - 67 + 16 - 32167 + 428
  // + 1 = 2451545, which gives 0.
  return 365 * year + year / 4 - year / 100 + year / 400 - 32167 + 7834 * month / 256 + day - kJulianDayOf2000;
}

struct MonthStarts {
  static constexpr size_t index_of(int32_t year, int32_t month) {
    return host::pack_date(year, month, 0) >> host::kPackedDayBits;
  }

  MonthStarts() {
    // Month 0 gets an entry as well, since packed dates may hold it.
    for (int32_t year = 0; year <= int32_t{host::kMaxYear}; ++year) {
      for (int32_t month = 0; month <= 12; ++month) days[index_of(year, month)] = day_number(year, month, 0);
    }
  }

  std::array<int32_t, host::pack_date(host::kMaxYear + 1, 0, 0) / (1 << host::kPackedDayBits)> days;
};

}  // namespace

Calendar::Calendar() {
  static const MonthStarts table;
  month_starts_ = table.days.data();
}

}  // namespace velmora::storage
