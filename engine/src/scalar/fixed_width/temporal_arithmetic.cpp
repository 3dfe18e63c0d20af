// Sums and differences of dates, times, timestamps and intervals. The arithmetic itself is that of typ/temporal.

#include <fmt/format.h>

#include "scalar/fixed_width/families.h"
#include "scalar/fixed_width/operator_node.h"
#include "scalar/kernel/loops.h"
#include "typ/temporal/date.h"

namespace velmora {
namespace {

using enum ColumnType;

// Swaps the operands for Date::add_time, because the kernel for TIME + DATE passes the time first.
Timestamp add_time_date(Time time, Date date) { return date.add_time(time); }

// The interval is ignored, but it must be in the parameter list: a failure condition is called
// with the same operands as the kernel's function. Only the starting timestamp is tested here, not
// the sum.
bool starts_before_calendar(Timestamp timestamp, MonthDayNano) { return timestamp.is_before_calendar(); }

template <class T>
bool either_is_infinite(T left, T right) {
  return left.is_infinite() || right.is_infinite();
}

Error infinite_dates() { return report_err("cannot subtract infinite dates"); }

// The signature is built first because the kernel is moved from at the end. The given failures
// replace whatever list the kernel had, so an operator without any passes none.
void add(std::string tag, std::string_view symbol, Kernel kernel, std::vector<Kernel::Failure> failures = {}) {
  std::string signature = signature_of(symbol, kernel);
  kernel.failures = std::move(failures);
  add_operator(std::move(tag), std::move(signature), std::move(kernel));
}

void add_date_operators() {
  add("PlusDateInterval", "+", make_kernel<&Date::add_interval, TIMESTAMP, DATE, INTERVAL>());
  add("SubDateInterval", "-", make_kernel<&Date::sub_interval, TIMESTAMP, DATE, INTERVAL>());
  add("AddDateTime", "+", make_kernel<&Date::add_time, TIMESTAMP, DATE, TIME>());
  // The check for infinity guards a result that is a plain INT4, and a row with a NULL on either
  // side does not trigger it.
  add("SubDate", "-", make_kernel<&Date::sub, INT4, DATE, DATE>(),
      {{element_function<either_is_infinite<Date>>(), infinite_dates}});
  // These two skip the helper above because their signatures are written out: signature_of would
  // spell the second operand "int4", not "i32".
  add_operator("PlusDateDays", "+(date,i32)", make_kernel<&Date::add_days, DATE, DATE, INT4>());
  add_operator("SubDateDays", "-(date,i32)", make_kernel<&Date::sub_days, DATE, DATE, INT4>());
}

void add_time_operators() {
  add("AddTimeDate", "+", make_kernel<add_time_date, TIMESTAMP, TIME, DATE>());
  add("SubTime", "-", make_kernel<&Time::sub, INTERVAL, TIME, TIME>());
  add("AddTimeInterval", "+", make_kernel<&Time::add_interval, TIME, TIME, INTERVAL>());
  add("SubTimeInterval", "-", make_kernel<&Time::sub_interval, TIME, TIME, INTERVAL>());
}

// The type's tag word goes into each tag, so TIMESTAMP gives AddTimestampInterval,
// SubTimestampInterval and SubTimestamp, and TIMESTAMPTZ gives AddTimestampTzInterval and so on.
template <ColumnType Type>
void add_timestamp_operators() {
  const std::string_view word = tag_word(Type);
  const Kernel::Failure too_early = {element_function<starts_before_calendar>(), timestamp_out_of_range};
  // Both sides of a difference are timestamps, so either one can be infinite. With an interval on
  // the right only the left side is tested.
  const Kernel::Failure infinite = {element_function<either_is_infinite<Timestamp>>(), timestamp_out_of_range};
  add(fmt::format("Add{}Interval", word), "+", make_kernel<&Timestamp::add_interval, Type, Type, INTERVAL>(),
      {too_early});
  add(fmt::format("Sub{}Interval", word), "-", make_kernel<&Timestamp::sub_interval, Type, Type, INTERVAL>(),
      {too_early});
  add(fmt::format("Sub{}", word), "-", make_kernel<&Timestamp::sub, INTERVAL, Type, Type>(), {infinite});
}

}  // namespace

void register_temporal_arithmetic() {
  add_date_operators();
  add_time_operators();
  add_timestamp_operators<TIMESTAMP>();
  add_timestamp_operators<TIMESTAMPTZ>();
}

}  // namespace velmora
