// Sort entries: a row's keys as a fixed number of bytes that order, under memcmp, as the rows do.
//
// Each key takes a segment: a flag byte that places NULL, then the value, big-endian and complemented if descending.
// Text, numbers of many digits and intervals do not fit, so rows whose segments tie may still differ in such a key.
#pragma once

#include "column/column.h"
#include "plan/sort/sort.h"

namespace velmora {

/// Panics unless the item's segment has a size that suits its type.
void check_segment_size(const SortItem& item);

/// Writes the item's segment for each row of the column: row r's at `first + r * entry_size`.
void store_radix_sorting_data(const Column& column, const SortItem& item, const Collation* collation, uint8_t* first,
                              size_t entry_size);

/// What intervals are ordered by: their length in nanoseconds, a month counting as 30 days.
__int128 interval_length(MonthDayNano interval);

}  // namespace velmora
