/*
 * Pins down how typed column values are read from JSON, written back, shown for debugging and
 * compared. Accepted text goes through parse() and is serialized again, which shows both the round
 * trip and any rewriting done on the way. Refused text goes straight to json::from_string, so that
 * the error itself can be matched.
 */
#include "typ/value.h"

#include <cmath>

#include "support/matchers.h"

namespace velmora::test {
namespace {

using enum ColumnType;

// Only for text that is expected to parse, since the result is unwrapped at once.
MatValue parse(std::string_view text) { return unwrap(json::from_string<MatValue>(text)); }

TEST(Value, EveryTypeHasItsJsonAndDebugForm) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"BOOL":true})", "BOOL(true)"},
      {R"({"INT2":-32768})", "INT2(-32768)"},
      {R"({"INT4":5})", "INT4(5)"},
      {R"({"INT8":9223372036854775807})", "INT8(9223372036854775807)"},
      {R"({"FLOAT4":0.1})", "FLOAT4(0.1)"},
      {R"({"FLOAT8":1.0})", "FLOAT8(1.0)"},
      {R"({"FLOAT8":1e16})", "FLOAT8(1e16)"},
      {R"({"FLOAT8":1.5e-7})", "FLOAT8(1.5e-7)"},
      {R"({"DECIMAL":[255,255,0,0,1,0,136,19]})", "DECIMAL([255, 255, 0, 0, 1, 0, 136, 19])"},
      {R"({"BINARY":[]})", "BINARY([])"},
      {R"({"DATA":8766})", "DATE(Date(8766))"},
      {R"({"TIME":1})", "TIME(Time(1))"},
      {R"({"TIMESTAMP":-1})", "TIMESTAMP(Timestamp(-1))"},
      {R"({"TIMESTAMPTZ":0})", "TIMESTAMPTZ(TimestampTz(0))"},
      {R"({"INTERVAL":{"month":1,"day":2,"ns":3}})", "INTERVAL(MonthDayNano(1, 2, 3))"},
  };
  for (const auto& [text, debug] : cases) {
    // Writing must restore the exact input, so FLOAT4 0.1 may not come back with the extra digits
    // of a wider float.
    EXPECT_EQ(json::to_string(parse(text)), text);
    EXPECT_EQ(parse(text).as_value().debug_string(), debug);
  }
  // The debug form taken directly from a MatValue uses the JSON tag DATA, while the one reached
  // through as_value() says DATE.
  EXPECT_EQ(MatValue::of<DATE>(1).debug_string(), "DATA(Date(1))");
  // JSON has no NaN, so it is written as null. Reading null back as a FLOAT8 is refused, so NaN
  // does not survive a round trip.
  EXPECT_EQ(json::to_string(MatValue::of<FLOAT8>(NAN)), R"({"FLOAT8":null})");
}

TEST(Value, OtherSpellingsReadAsTheSameValue) {
  // Reading normalizes: a whole number becomes a float, an interval list becomes an object, and a
  // DECIMAL may come back shorter, here from ten bytes to six.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"FLOAT4":3})", R"({"FLOAT4":3.0})"},
      {R"({"INTERVAL":[1,2,3]})", R"({"INTERVAL":{"month":1,"day":2,"ns":3}})"},
      {R"({"DECIMAL":[1,0,1,0,0,0,5,0,0,0]})", R"({"DECIMAL":[1,0,0,0,5,0]})"},
      {R"({"DECIMAL":[1,0,3,0,0,0]})", R"({"DECIMAL":[0,0,0,0]})"},
      {R"({"DECIMAL":[0,0,0,0,7,0]})", R"({"DECIMAL":[0,0,0,0]})"},
      {R"({"DECIMAL":[2,0,9,0,7,0]})", R"({"DECIMAL":[2,0,0,0]})"},
  };
  for (const auto& [text, canonical] : cases) EXPECT_EQ(json::to_string(parse(text)), canonical);
  // ColumnType itself is spelled DATE, unlike the DATA tag that values carry.
  EXPECT_EQ(unwrap(json::from_string<ColumnType>(R"({"DATE":null})")), DATE);
}

TEST(Value, MalformedJsonIsRefused) {
  // Integers must fit and be written without a fraction: 32768 is one above the INT2 maximum, and
  // 1.0 is refused although it is whole. A value is an object with exactly one key, so a bare
  // string or a second key fails.
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"DATE":0})", "`DECIMAL`, `BINARY`, `DATA`"},
      {R"("INT4")", "invalid type"},
      {R"({"INT4":5,"INT8":6})", "at line 1"},
      {R"({"INT2":32768})", "i16"},
      {R"({"INT2":1.0})", "i16"},
      {R"({"FLOAT8":null})", "invalid type"},
      {R"({"BINARY":[256]})", "u8"},
      {R"({"INTERVAL":{"month":1,"day":2}})", "missing field `ns`"},
      {R"({"INTERVAL":[1,2]})", "struct MonthDayNano with 3 elements"},
      {R"({"DECIMAL":[0,0]})", "length"},
      {R"({"DECIMAL":[1,0,0,0,5]})", "length"},
      {R"({"DECIMAL":[3,0,0,0]})", "sign"},
      {R"({"DECIMAL":[1,0,0,0,16,39]})", "digits"},
      {R"({"DECIMAL":[1,0,0,0,255,255]})", "digits"},
      {R"({"DECIMAL":[1,0,0,128,0,0,1,0]})", "weight"},
  };
  for (const auto& [text, message] : cases) EXPECT_THAT(json::from_string<MatValue>(text), FailsWith(message)) << text;
}

TEST(Value, EqualityNeedsTheSameTypeAndFollowsFloatRules) {
  // Both hold the number 1, so only the type can tell them apart.
  EXPECT_NE(MatValue::of<INT4>(1), MatValue::of<DATE>(1));
  EXPECT_NE(MatValue::of<FLOAT8>(NAN), MatValue::of<FLOAT8>(NAN));
  EXPECT_EQ(MatValue::of<FLOAT8>(0.0), MatValue::of<FLOAT8>(-0.0));

  std::string bytes = "owned";
  const MatValue copy = MatValue::of<BINARY>(bytes);
  // Changing the source string afterwards shows that the value keeps its own bytes; if it merely
  // pointed at them, both checks below would fail.
  bytes[0] = 'x';
  EXPECT_EQ(copy, MatValue::of<BINARY>("owned"));
  EXPECT_NE(copy, MatValue::of<BINARY>(bytes));
}

}  // namespace
}  // namespace velmora::test
