/*
 * Computes the expected text of the fixed-width operators and supplies the sample values to try
 * them on. operator_models() collects entries of tag, signature, operand types, result type and a
 * function from two values to an outcome. The functions calculate integers and times in 128 bits,
 * where the samples' sums and products cannot overflow, and text_as then narrows the result to the
 * type's own width. Dates count days and timestamps count microseconds from 2000-01-01, with both
 * ends of the range standing for the infinities.
 */
#include "scalar/operator_model.h"

#include <chrono>
#include <cmath>

#include "support/columns.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using Outcome = OperatorModel::Outcome;
using Wide = __int128;

constexpr Wide kDay = 86'400'000'000;
// The start of day -2'451'545, which is that many times 86'400'000'000 microseconds. Earlier
// timestamps are out of range.
constexpr int64_t kFirstTimestamp = -211'813'488'000'000'000;
const std::string kOutOfRange = "error: Timestamp out of range.";

// `code` goes into tags and `sql` into signatures: Casti4toi8 has the signature int8(int4).
struct TypeName {
  ColumnType type;
  std::string code;
  std::string sql;
};
const std::vector<TypeName> kIntegers = {{INT2, "i2", "int2"}, {INT4, "i4", "int4"}, {INT8, "i8", "int8"}};
const std::vector<TypeName> kFloats = {{FLOAT4, "f4", "float4"}, {FLOAT8, "f8", "float8"}};
const TypeName kDate = {DATE, "Date", "date"};
const TypeName kTime = {TIME, "Time", "time"};
const TypeName kTimestamp = {TIMESTAMP, "Timestamp", "timestamp"};
const TypeName kTimestampTz = {TIMESTAMPTZ, "TimestampTz", "timestamptz"};

bool is_float(ColumnType type) { return type == FLOAT4 || type == FLOAT8; }

/// Exact, since a long double holds any 64-bit integer.
long double number(const Value& value) {
  return std::visit(Overloaded{[](MonthDayNano) { return 0.0L; }, [](std::string_view) { return 0.0L; },
                               [](auto native) { return static_cast<long double>(native); }},
                    value.payload());
}
Wide whole(const Value& value) { return static_cast<Wide>(number(value)); }
MonthDayNano interval(const Value& value) { return value_to_native<INTERVAL>(value); }

/// Keeps the low bits of an integer and rounds a float.
template <class Number>
std::string text_as(ColumnType type, Number value) {
  // 40'000 as INT2 is 40'000 - 65'536 = -25'536. A type whose native form is not arithmetic, such
  // as INTERVAL, panics.
  return visit_native(type, [&]<class T>() -> std::string {
    if constexpr (std::is_arithmetic_v<T>) return fmt::format("{}", static_cast<T>(value));
    panic_unreachable();
  });
}

Wide largest(ColumnType type) { return type == INT2 ? INT16_MAX : has_native<int32_t>(type) ? INT32_MAX : INT64_MAX; }
// Meant for dates and timestamps. The lower end is -largest - 1, which cannot overflow in 128
// bits.
bool is_infinite(const Value& value) {
  return whole(value) == largest(value.type()) || whole(value) == -largest(value.type()) - 1;
}
std::string same_infinity(ColumnType type, const Value& value) {
  return text_as(type, whole(value) > 0 ? largest(type) : -largest(type) - 1);
}
// Rounds down where `/` rounds toward zero: microsecond -1 lies on day -1, not on day 0. Needs a
// positive b.
Wide floor_div(Wide a, Wide b) { return a / b - (a % b < 0 ? 1 : 0); }

Wide midnight(const Value& date) {
  if (is_infinite(date)) return whole(date) > 0 ? INT64_MAX : INT64_MIN;
  // Day 106'751'992 starts past INT64_MAX and is held one below it, since the end itself would
  // read as infinity.
  return std::clamp<Wide>(whole(date) * kDay, INT64_MIN + 1, INT64_MAX - 1);
}

Outcome shifted(Wide timestamp, MonthDayNano span, int sign) {
  using namespace std::chrono;
  constexpr sys_days kEpoch = 2000y / January / 1;
  const Wide day = floor_div(timestamp, kDay);
  // Outside these bounds there is no expectation, and the test accepts whatever it gets. They also
  // keep the day within an int and the year within what std::chrono can hold. Widening the month
  // before abs keeps INT32_MIN from overflowing.
  if (day < -2'451'545 || day > 5'000'000 || std::abs(int64_t{span.month}) > 1000) return std::nullopt;
  const year_month_day date = kEpoch + days(static_cast<int>(day));
  // Months move the first of the month, and the day is counted on from there, so it can spill
  // over: 2001-01-31 is day 396, one month later the first is day 397, and 397 + 31 - 1 = 427 is
  // 2001-03-03.
  const sys_days first = (date.year() / date.month() + months(span.month * sign)) / 1;
  const Wide moved = (first - kEpoch).count() + unsigned(date.day()) - 1 + Wide{span.day} * sign;
  // Moving by whole days keeps the time of day. Nanoseconds are cut to microseconds before the
  // sign applies, so 1500 counts as 1 in either direction.
  const Wide result = timestamp + (moved - day) * kDay + span.ns / 1000 * sign;
  return result > INT64_MIN && result < INT64_MAX ? Outcome(text_as(INT8, result)) : std::nullopt;
}

template <class Relation>
void add_comparisons(std::vector<OperatorModel>& models, const std::string& code, const std::string& symbol) {
  const auto add = [&](const std::string& tag, const TypeName& left, const TypeName& right) {
    // Between a date and a timestamp, the date counts as its midnight, so an infinite date equals
    // the infinite timestamp. Other pairs compare their plain numbers, where NaN is unequal to
    // itself.
    const auto key = [mixed = left.type != right.type](const Value& value) {
      return mixed && value.type() == DATE ? static_cast<long double>(midnight(value)) : number(value);
    };
    models.push_back({tag,
                      fmt::format("{}({},{})", symbol, left.sql, right.sql),
                      {left.type, right.type},
                      BOOL,
                      [=](const Value& a, const Value& b) { return fmt::format("{}", Relation{}(key(a), key(b))); }});
  };
  for (const auto& family : {kIntegers, kFloats}) {
    for (const TypeName& left : family) {
      for (const TypeName& right : family) add(code + left.code + right.code, left, right);
    }
  }
  for (const TypeName& type : {kDate, kTime, kTimestamp, kTimestampTz}) add(type.code + code, type, type);
  add("DateTimestamp" + code, kDate, kTimestamp);
  add("TimestampDate" + code, kTimestamp, kDate);
}

template <class Number>
Number calculate(char symbol, Number a, Number b) {
  switch (symbol) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    // The symbol left over is '%', whose result takes the sign of the dividend in both branches.
    // An integer b must not be 0, which `arithmetic` sees to.
    default:
      if constexpr (std::floating_point<Number>)
        return std::fmod(a, b);
      else
        return a % b;
  }
}

std::string arithmetic(char symbol, ColumnType type, const Value& a, const Value& b) {
  // The operands are rounded to the result type first, because a calculation in long double could
  // round differently.
  if (type == FLOAT4) return text_as(type, calculate<float>(symbol, number(a), number(b)));
  if (type == FLOAT8) return text_as(type, calculate<double>(symbol, number(a), number(b)));
  if (symbol == '/' || symbol == '%') {
    if (whole(b) == 0) return "NULL";
    // Just the lowest value divided by -1 gets here: for INT2, -32'768 / -1 = 32'768 exceeds
    // 32'767. The remainder panics as well, though it would be 0.
    if (whole(a) / whole(b) > largest(type)) {
      return fmt::format("panic: attempt to {} with overflow", symbol == '/' ? "divide" : "calculate the remainder");
    }
  }
  return text_as(type, calculate(symbol, whole(a), whole(b)));
}

void add_arithmetic(std::vector<OperatorModel>& models, const std::string& name, char symbol) {
  for (const auto& family : {kIntegers, kFloats}) {
    for (const TypeName& left : family) {
      for (const TypeName& right : family) {
        // Relies on ColumnType listing narrower types before wider ones. In the tag, equal types
        // write their code once, as in Plusi4, and mixed ones write both, as in Plusi4i8.
        const ColumnType wider = std::max(left.type, right.type);
        models.push_back({name + left.code + (left.type == right.type ? "" : right.code),
                          fmt::format("{}({},{})", symbol, left.sql, right.sql),
                          {left.type, right.type},
                          wider,
                          [=](const Value& a, const Value& b) { return arithmetic(symbol, wider, a, b); },
                          symbol == '/' || symbol == '%'});
      }
    }
  }
}

// Takes two prefixes because the tags differ when adding: PlusDateDays, but AddTimeInterval.
void add_shifts(std::vector<OperatorModel>& models, const std::string& of_date, const std::string& of_others,
                int sign) {
  const char symbol = sign > 0 ? '+' : '-';
  models.push_back({of_date + "DateInterval",
                    fmt::format("{}(date,interval)", symbol),
                    {DATE, INTERVAL},
                    TIMESTAMP,
                    [=](const Value& a, const Value& b) {
                      return is_infinite(a) ? same_infinity(TIMESTAMP, a) : shifted(whole(a) * kDay, interval(b), sign);
                    }});
  models.push_back({of_date + "DateDays",
                    fmt::format("{}(date,i32)", symbol),
                    {DATE, INT4},
                    DATE,
                    [=](const Value& a, const Value& b) {
                      return text_as(DATE, whole(a) + (is_infinite(a) ? 0 : whole(b) * sign));
                    }});
  models.push_back({of_others + "TimeInterval",
                    fmt::format("{}(time,interval)", symbol),
                    {TIME, INTERVAL},
                    TIME,
                    [=](const Value& a, const Value& b) {
                      // The interval's months and days do not count. The sum wraps to 64 bits
                      // before it is reduced to a day, and the order matters because 2^64 is no
                      // whole number of days. Midnight less 1 microsecond gives 86'399'999'999.
                      const auto sum = static_cast<int64_t>(whole(a) + interval(b).ns / 1000 * sign);
                      return text_as(TIME, sum - floor_div(sum, kDay) * kDay);
                    }});
  for (const auto& [type, code, sql] : {kTimestamp, kTimestampTz}) {
    models.push_back({of_others + code + "Interval",
                      fmt::format("{}({},interval)", symbol, sql),
                      {type, INTERVAL},
                      type,
                      [=](const Value& a, const Value& b) -> Outcome {
                        // Comes before the test for infinity, so INT64_MIN is out of range and
                        // just INT64_MAX stays infinite.
                        if (whole(a) < kFirstTimestamp) return kOutOfRange;
                        return is_infinite(a) ? same_infinity(TIMESTAMP, a) : shifted(whole(a), interval(b), sign);
                      }});
  }
}

void add_sums_and_differences(std::vector<OperatorModel>& models) {
  const auto date_time = [](const Value& date, const Value& time) {
    return text_as(TIMESTAMP, midnight(date) + (is_infinite(date) ? 0 : whole(time)));
  };
  models.push_back({"AddDateTime", "+(date,time)", {DATE, TIME}, TIMESTAMP, date_time});
  models.push_back({"AddTimeDate", "+(time,date)", {TIME, DATE}, TIMESTAMP, [=](const Value& a, const Value& b) {
                      return date_time(b, a);
                    }});
  models.push_back({"SubDate", "-(date,date)", {DATE, DATE}, INT4, [](const Value& a, const Value& b) {
                      if (is_infinite(a) || is_infinite(b)) return std::string("error: cannot subtract infinite dates");
                      return text_as(INT4, whole(a) - whole(b));
                    }});
  models.push_back({"SubTime", "-(time,time)", {TIME, TIME}, INTERVAL, [](const Value& a, const Value& b) {
                      return "0:0:" + text_as(INT8, (whole(a) - whole(b)) * 1000);
                    }});
  for (const auto& [type, code, sql] : {kTimestamp, kTimestampTz}) {
    models.push_back(
        {"Sub" + code, fmt::format("-({0},{0})", sql), {type, type}, INTERVAL, [](const Value& a, const Value& b) {
           if (is_infinite(a) || is_infinite(b)) return kOutOfRange;
           // Wraps to 64 bits before the split. Division toward zero gives days and rest the same
           // sign: -1 day and -1 microsecond become 0:-1:-1000.
           const auto span = static_cast<int64_t>(whole(a) - whole(b));
           return fmt::format("0:{}:{}", span / kDay, span % kDay * 1000);
         }});
  }
}

std::string cast(const Value& value, ColumnType to) {
  if (is_float(to)) return text_as(to, number(value));
  if (!is_float(value.type())) return text_as(to, whole(value));
  if (std::isnan(number(value))) return "0";
  // Saturates, then drops the fraction: 2'147'483'647.5 becomes 2'147'483'647 as INT4, and an
  // infinity becomes the end of the range. Integers wrap instead: 65'536 as INT2 is 0.
  return text_as(to, std::clamp<long double>(number(value), -largest(to) - 1, largest(to)));
}

void add_casts(std::vector<OperatorModel>& models) {
  std::vector<TypeName> numbers = kIntegers;
  numbers.insert(numbers.end(), kFloats.begin(), kFloats.end());
  for (const TypeName& from : numbers) {
    for (const TypeName& to : numbers) {
      if (from.type == to.type) continue;
      // The lambda copies the type, since `to` refers into a local vector that is gone when the
      // model runs.
      models.push_back({"Cast" + from.code + "to" + to.code,
                        to.sql + "(" + from.sql + ")",
                        {from.type},
                        to.type,
                        [type = to.type](const Value& a, const Value&) { return cast(a, type); }});
    }
  }
  models.push_back({"Date2Timestamp", "timestamp(date)", {DATE}, TIMESTAMP, [](const Value& a, const Value&) {
                      return text_as(TIMESTAMP, midnight(a));
                    }});
  // Rounding down puts a time before 2000 on the day it belongs to: -1 microsecond is day -1.
  models.push_back({"Timestamp2Date", "date(timestamp)", {TIMESTAMP}, DATE, [](const Value& a, const Value&) {
                      return is_infinite(a) ? same_infinity(DATE, a) : text_as(DATE, floor_div(whole(a), kDay));
                    }});
}

template <class T>
std::vector<Value> values_of(ColumnType type, std::initializer_list<T> natives) {
  std::vector<Value> values;
  for (const T native : natives) values.emplace_back(type, native);
  return values;
}

}  // namespace

// The fixed-width test asserts how many models there are, so an added operator has to be counted
// there.
std::vector<OperatorModel> operator_models() {
  std::vector<OperatorModel> models;
  add_comparisons<std::less<>>(models, "LT", "<");
  add_comparisons<std::less_equal<>>(models, "LE", "<=");
  add_comparisons<std::greater<>>(models, "GT", ">");
  add_comparisons<std::greater_equal<>>(models, "GE", ">=");
  add_comparisons<std::equal_to<>>(models, "EQ", "=");
  add_comparisons<std::not_equal_to<>>(models, "NE", "<>");
  add_arithmetic(models, "Plus", '+');
  add_arithmetic(models, "Sub", '-');
  add_arithmetic(models, "Mul", '*');
  add_arithmetic(models, "Div", '/');
  add_arithmetic(models, "Rem", '%');
  add_shifts(models, "Plus", "Add", 1);
  add_shifts(models, "Sub", "Sub", -1);
  add_sums_and_differences(models);
  add_casts(models);
  return models;
}

std::vector<Value> samples_of(ColumnType type) {
  constexpr int64_t kOneDay = kDay;
  switch (type) {
    case INT2: return values_of<int16_t>(type, {0, 1, -1, 2, -7, 300, INT16_MAX - 1, INT16_MAX, INT16_MIN});
    // 65'535 and 65'536 become -1 and 0 in 16 bits, and 16'777'219, which is 2^24 + 3, has no
    // exact FLOAT4.
    case INT4:
      return values_of<int32_t>(type, {0, 1, -1, -7, 65'535, 65'536, 16'777'219, INT32_MAX - 1, INT32_MAX, INT32_MIN});
    case INT8:
      // 2^60 + 2^36 + 1 becomes another float if it is rounded to a double first.
      return values_of<int64_t>(
          type, {0, 1, -1, -7, UINT32_MAX, 1LL << 32, (1LL << 60) + (1LL << 36) + 1, INT64_MAX, INT64_MIN});
    // 2'147'483'520 is the largest float below 2^31 and 0x1p31 is the next one, so the two
    // straddle the point where a cast to INT4 saturates.
    case FLOAT4:
      return values_of<float>(type, {0, -0.0F, 0.1F, -5.5, 2, 32'768, 2'147'483'520, 0x1p31, 0x1p63, 3e38F, 1e-45F,
                                     INFINITY, -INFINITY, NAN});
    case FLOAT8:
      return values_of<double>(
          type, {0, -0.0, 0.1, -5.5, 2, -32'768.9, 2'147'483'647.5, 0x1p63, -1e300, 1e-50, INFINITY, -INFINITY, NAN});
    // Days 59, 396 and 8856 are 2000-02-29, 2001-01-31 and 2024-03-31, month ends from which a
    // step in months can spill over. 106'751'991 is the last day whose midnight fits a timestamp.
    case DATE:
      return values_of<int32_t>(
          type, {0, 1, -1, 59, 396, 8856, -2'451'545, 106'751'991, 106'751'992, -106'751'992, INT32_MAX, INT32_MIN});
    case TIME:
      return values_of<int64_t>(type,
                                {0, 1, -1, 3'600'000'000, kOneDay - 1, kOneDay, 35 * kOneDay, INT64_MAX, INT64_MIN});
    case INTERVAL:
      return values_of<MonthDayNano>(type, {{},
                                            {1, 0, 0},
                                            {-13, 0, 0},
                                            {11, 1, 1500},
                                            {12, -3, -1500},
                                            {0, 90, kOneDay * 1250},
                                            {0, 0, INT64_MIN},
                                            {INT32_MAX, INT32_MAX, INT64_MAX},
                                            {INT32_MIN, INT32_MIN, 0}});
    // kFirstTimestamp and the value one below it sit on either side of the range check.
    default:
      return values_of<int64_t>(type, {0, -1, kOneDay, -kOneDay - 1, 34'251'630'123'456, kFirstTimestamp,
                                       kFirstTimestamp - 1, 106'751'991 * kOneDay + 1, INT64_MAX, INT64_MIN});
  }
}

}  // namespace velmora::test
