// The families of operators over fixed-width types. Each call adds one family to both registries.
#pragma once

namespace velmora {

/// LTi2i4, EQf8f8, DateLT, TimestampDateGE: six comparisons over numbers, dates, times and timestamps.
void register_comparisons();
/// Plusi4, Subi2i8, Mulf8, Divi8, Remf4f8: five operators over numbers.
void register_arithmetic();
/// PlusDateInterval, SubTimestamp, AddTimeInterval and the other sums and differences of dates and times.
void register_temporal_arithmetic();
/// Casti2toi8 and the other casts between numbers; Date2Timestamp and Timestamp2Date.
void register_casts();
/// DatePart.
void register_date_part();

}  // namespace velmora
