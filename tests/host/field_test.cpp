/*
 * Stores values in single-column tables and checks what the field then holds, together with the
 * returned Fit. The Fit tells where the stored value lies as seen from the given one: kBelow if it
 * is smaller, kAbove if it is larger, kExact if they are equal. The last test goes the other way
 * and reads a stored datum as an integer, a real and a decimal.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "dump/table_parser.h"
#include "host/field.h"

namespace velmora::host {
namespace {

using namespace std::string_literals;
using enum Fit;

/// A field of the given SQL type.
struct OneField {
  explicit OneField(const std::string& type) : table(parse_table_definition("create table t (c " + type + ")")) {}

  std::string text() {
    std::string buffer;
    // The result is copied into a string of its own, because the characters may lie in the local
    // buffer.
    return std::string(field.datum()->val_str(buffer));
  }

  TableDefinition table;
  // Members are initialised in the order of declaration, which matters here: the row needs the
  // parsed columns, and the field refers into the row.
  Row row{table.columns};
  Field& field = row[0];
};

TEST(Field, StoresTheNeighbourOfWhatItCannotHoldAndSaysOnWhichSide) {
  // The largest decimal(65,30) has 35 digits before the point and 30 after it.
  const std::string nines = std::string(35, '9') + "." + std::string(30, '9');
  // Excess digits are cut towards zero, so -2.5 becomes -2, which is above it. Trailing spaces
  // count only where the collation does not pad: "ab" equals "ab  " under general_ci but sorts
  // below it under 0900_ai_ci.
  const struct {
    std::string type, given, stored;
    Fit fit;
  } cases[] = {
      {"tinyint", "300", "127", kBelow},
      {"tinyint unsigned", "-0.5", "0", kAbove},
      {"mediumint", "-8388609", "-8388608", kAbove},
      {"bigint unsigned", "18446744073709551615", "18446744073709551615", kExact},
      {"bigint", "1e30", "9223372036854775807", kBelow},
      {"int", "-2.5", "-2", kAbove},
      {"decimal(6,2)", "1.005", "1.00", kBelow},
      {"decimal(6,2)", "-0.0500", "-0.05", kExact},
      {"decimal(6,2)", "Nan", "9999.99", kBelow},
      {"decimal(18,18)", "-123456789012345678901234", "-0.999999999999999999", kAbove},
      {"decimal(65,30)", "-1234567890.1234", "-1234567890.123400000000000000000000000000", kExact},
      {"decimal(65,30)", "1e40", nines, kBelow},
      {"decimal(20,0)", "-0.1", "0", kAbove},
      {"float", "0.1", "0.1", kAbove},
      {"float", "inf", "3.4028235e+38", kBelow},
      {"varchar(4)", "äbcde", "äbcd", kBelow},
      {"char(4) collate utf8mb4_general_ci", "ab  ", "ab", kExact},
      {"char(4) collate utf8mb4_0900_ai_ci", "ab  ", "ab", kBelow},
      {"binary(3)", "a", "a\0\0"s, kAbove},
      {"date", "infinity", "9999-12-31", kBelow},
      {"date", "0044-03-15 BC", "0000-00-00", kAbove},
      {"date", "0002-11-30 BC", "0000-00-00", kExact},
      {"date", "2024-02-29 00:00:01", "2024-02-29", kBelow},
      {"datetime(2)", "10000-01-01", "9999-12-31 23:59:59.99", kBelow},
      {"timestamp", "1969-07-20 20:17:40", "0000-00-00 00:00:00", kBelow},
      {"timestamp", "2040-01-01", "2038-01-19 03:14:07", kBelow},
      {"time(1)", "-00:00:01.55", "-00:00:01.5", kAbove},
      {"time", "900:00:00", "838:59:59", kBelow},
  };
  // The zero date has a place in time too: month 0 of year 0 is December of 2 BC, and its day 0 is
  // 30 November. That date is therefore exact, while the earlier 44 BC lies below what is stored.
  for (const auto& [type, given, stored, fit] : cases) {
    OneField one(type);
    EXPECT_EQ(one.field.store(given), fit) << type << " " << given;
    EXPECT_EQ(one.text(), stored) << type << " " << given;
  }
}

TEST(Field, StoresNumbersAndTimeRecords) {
  // 2^53 + 1 has no double of its own and rounds to 2^53, one less.
  EXPECT_EQ(OneField("double").field.store(int64_t{(1LL << 53) + 1}), kBelow);
  // The double 1.1 counts as exactly 1.10, although its binary value is slightly off.
  EXPECT_EQ(OneField("decimal(6,2)").field.store(1.1), kExact);
  EXPECT_EQ(OneField("int").field.store(-1.0 / 0.0), kAbove);
  // An infinity has a nearest integer at the end of the range, but NaN has no neighbour on either
  // side.
  EXPECT_EQ(OneField("int").field.store(0.0 / 0.0), kInvalid);

  OneField timestamp("timestamp(3)");
  // This is one second into the second day plus 500.1 milliseconds; three digits keep .500 and
  // drop the rest.
  EXPECT_EQ(timestamp.field.store_timestamp({86'401, 500'100}), kBelow);
  EXPECT_EQ(timestamp.text(), "1970-01-02 00:00:01.500");
  EXPECT_EQ(timestamp.field.store_time({.year = 2001, .month = 2, .day = 3, .hour = 4}, 0), kExact);
  EXPECT_EQ(timestamp.text(), "2001-02-03 04:00:00.000");
}

TEST(Datum, ReadsEveryTypeAsANumber) {
  // Reading as an integer rounds halves away from zero, clamps 1e19 to INT64_MAX and keeps the 64
  // bits of an unsigned value, so the largest one reads as -1.
  const struct {
    std::string type, value;
    int64_t integer;
    double real;
    std::string words;
  } cases[] = {
      {"decimal(14,4)", "-1234567890.5", -1234567891, -1234567890.5, "-1 234567890 500000000"},
      {"bigint unsigned", "18446744073709551615", -1, 18446744073709551615.0, "18 446744073 709551615"},
      {"double", "1e19", INT64_MAX, 1e19, "10 0 0"},
      {"varchar(20)", " 12.5 apples", 13, 12.5, "12 500000000"},
      {"datetime(1)", "2000-01-02 03:04:05.5", 20000102030406, 20000102030405.5, "20000 102030405 500000000"},
      {"time", "-01:02:03", -10203, -10203, "-10203"},
  };
  for (const auto& [type, value, integer, real, words] : cases) {
    OneField one(type);
    ASSERT_TRUE(one.field.store_strict(value)) << type;
    const Datum datum = *one.field.datum();
    EXPECT_EQ(datum.val_int(), integer) << type;
    EXPECT_EQ(datum.val_real(), real) << type;

    const my_decimal decimal = datum.val_decimal();
    std::string text = decimal.sign ? "-" : "";
    // A word holds up to nine digits, integer words first. 1234567890.5 has ten integer digits,
    // giving 1 and 234567890, and its fraction is filled up to 500000000.
    for (unsigned i = 0; i < words_for_digits(decimal.intg) + words_for_digits(decimal.frac); ++i) {
      text += fmt::format("{}{}", i > 0 ? " " : "", decimal.buf[i]);
    }
    EXPECT_EQ(text, words) << type;
  }
}

}  // namespace
}  // namespace velmora::host
