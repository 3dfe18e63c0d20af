/*
 * Checks the DECIMAL operators and the casts to DECIMAL, mostly through eval_in_all_shapes, which
 * compares row mode with block mode over columns and constants. Known answers come first. Then
 * columns in scaled form, integers that share a scale, are compared with the same numbers in
 * binary form and with numbers that the scaled form cannot hold. The remaining tests deal with
 * failures: which rows may raise one, and how malformed operands are refused.
 */
#include <limits>
#include <random>

#include "operand_shapes.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::ElementsAre;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// GiveKnownAnswers pairs these with its expected lines by position, so both must keep the same
// order.
const std::pair<std::string, std::string> kOperators[] = {
    {"DecimalLT", "<"},  {"DecimalLE", "<="},  {"DecimalEQ", "="},  {"DecimalGE", ">="}, {"DecimalGT", ">"},
    {"DecimalNE", "<>"}, {"DecimalPlus", "+"}, {"DecimalSub", "-"}, {"DecimalMul", "*"}, {"DecimalDiv", "/"}};

std::string number(std::string_view text) { return constant<DECIMAL>(decimal_bytes(text)); }

std::string cast(std::string_view tag, const std::string& operand) {
  return call(tag, {operand}, R"("typ":"DECIMAL")");
}

// Checks on the way that row mode and the block shapes agree, so a call is a test even when its
// result is dropped.
std::vector<std::string> apply(const std::string& tag, const Column& left, const Column& right) {
  return eval_in_all_shapes([&](const JsonList& operands) { return call(tag, operands); }, {left, right});
}

TEST(NumericOperators, GiveKnownAnswers) {
  const Column left = decimals({"-1", "10000", "0.5", "NaN", "NaN", "7", null});
  const Column right = decimals({"-0.5", "9999", "0.50", "NaN", "0", "0", "0"});
  // One line per operator and one outcome per row. NaN equals itself and is greater than the
  // numbers; the sixth row divides 7 by 0, whose outcome is the error's text.
  const std::string expected[] = {"true false false false false false NULL",
                                  "true false true true false false NULL",
                                  "false false true true false false NULL",
                                  "false true true true true true NULL",
                                  "false true false false true true NULL",
                                  "true true false false true true NULL",
                                  "-1.5 19999 1 NaN NaN 7 NULL",
                                  "-0.5 1 0 NaN NaN 7 NULL",
                                  "0.5 99990000 0.25 NaN NaN 0 NULL",
                                  "2 1.0001000100010001 1 NaN NaN division by zero NULL"};
  for (size_t i = 0; const auto& [tag, symbol] : kOperators) {
    EXPECT_EQ(fmt::format("{}", fmt::join(apply(tag, left, right), " ")), expected[i++]) << tag;
    EXPECT_EQ(by_signature(symbol + "(numeric,numeric)", {col(1), col(2)}, INT4), call(tag, {col(1), col(2)}));
  }
}

/// Row mode computes with Decimal, which is checked against big integers, so it is the model for the integer kernels.
TEST(NumericOperators, ScaledColumnsAgreeWithRowMode) {
  std::mt19937_64 random(3);
  // `bits` bounds the random values: with 3 bits, the shift by 61 leaves -4 to 3. The slice starts
  // at row 3, and its 67 rows pass one 64-bit word.
  const auto column = [&](int scale, int bits) {
    const int64_t extremes[] = {0, 1, -1, 100, -100, kMax >> (64 - bits), kMin >> (64 - bits)};
    Cells<int64_t> cells;
    for (int row = 0; row < 70; ++row) {
      cells.push_back(row % 2 == 0 ? extremes[random() % 7] : static_cast<int64_t>(random()) >> (64 - bits));
      if (random() % 8 == 0) cells.back() = null;
    }
    return scaled_decimals(scale, cells).slice(3, 67);
  };
  // The pairs differ in how far one side must be multiplied up to the other's scale. From 0 to 18
  // the factor is 10^18, with which 1 still fits in 64 bits and 100 does not.
  const struct {
    int left_scale, right_scale, bits;
  } cases[] = {{2, 2, 3}, {2, 0, 20}, {0, 18, 8}, {10, 11, 30}, {0, 0, 64}, {18, 1, 64}};
  for (const auto [left_scale, right_scale, bits] : cases) {
    const Column left = column(left_scale, bits), right = column(right_scale, bits);
    for (const auto& [tag, symbol] : kOperators) {
      // as_binary() holds the same numbers without a scale, so the texts must not change.
      EXPECT_EQ(apply(tag, left, right), apply(tag, left, Column(DECIMAL, right.as_binary())));
    }
  }
}

TEST(NumericOperators, ScaledColumnsMeetNumbersThatHaveNoScaledForm) {
  // At scale 2, kMax is 92233720368547758.07, just below its partner's .071. 33 and 34 are 0.33
  // and 0.34, on either side of a third, so rounding the right operand to scale 2 would spoil the
  // comparison.
  const Column left = scaled_decimals(2, {kMax, kMin, 33, 34, -33, -34, 0, 0, kMax, kMin, 5});
  const Column right = decimals({"92233720368547758.071", "-92233720368547758.081", "0.33333333333333333333",
                                 "0.33333333333333333333", "-0.33333333333333333333", "-0.33333333333333333333",
                                 "0.0000000000000000000000001", "-0.0000000000000000000000001",
                                 "1000000000000000000000000000000000000000000", "-99999999999999999999", "NaN"});
  for (const auto& [tag, symbol] : kOperators) apply(tag, left, right);
  EXPECT_THAT(apply("DecimalLT", left, right),
              ElementsAre("true", "false", "true", "false", "false", "true", "true", "false", "true", "false", "true"));
}

TEST(NumericOperators, StayInTheScaledFormWhenOnlyUnwantedRowsOverflow) {
  // 1.50 squared is 2.25. kMax squared exceeds 64 bits, but one such row is NULL and the other is
  // not selected, so neither may force the result out of the scaled form. The unselected slot
  // reads 0.
  const Column values =
      scaled_decimals(2, {150, kMax, kMax}).with_validity(bools({true, false, true}).as_boolean().values());
  const Bitmap selection = bools({true, true, false}).as_boolean().values();
  const Column squares = unwrap(eval_over(call("DecimalMul", {col(1), col(1)}), {values}, &selection));
  EXPECT_NE(squares.scaled(), nullptr);
  EXPECT_EQ(text_of(squares), "DECIMAL[2.25, NULL, 0]");
}

TEST(NumericOperators, RaiseNothingInRowsThatAnEarlierConditionDecided) {
  const double infinity = std::numeric_limits<double>::infinity();
  // The second row has a zero divisor and an infinite float, so each risky condition fails on its
  // own. Behind y <> 0 that row is already false and must raise nothing.
  const std::vector<Column> columns = {decimals({"6", "6", "1"}), decimals({"2", "0", "2"}),
                                       float8s({2, infinity, 0.5})};
  const std::string x = col(1, DECIMAL), y = col(2, DECIMAL), quotient = call("DecimalDiv", {x, y});
  for (const std::string& risky : {call("DecimalLT", {number("1"), quotient}), call("DecimalGT", {quotient, y}),
                                   call("DecimalGT", {call("DecimalPlus", {quotient, x}), number("2")}),
                                   call("DecimalEQ", {y, cast("DecimalFromF64", col(3, FLOAT8))})}) {
    EXPECT_FALSE(eval_over(risky, columns));
    EXPECT_EQ(text_of(unwrap(eval_over(and_({call("DecimalNE", {y, number("0")}), risky}), columns))),
              "BOOL[true, false, false]");
  }
  // A constant operand that fails raises nothing when there are no rows.
  EXPECT_THAT(eval_over(call("DecimalDiv", {x, call("DecimalDiv", {number("1"), number("0")})}), {decimals({})}),
              IsOk());
}

TEST(NumericOperators, RefuseMalformedOperands) {
  // The text "odd" has three bytes, while the bytes of a decimal must come in pairs.
  const std::vector<Column> columns = {int4s({1}), decimals({"1"}), texts({"odd"})};
  const auto over_columns = [&](const std::string& expr) { return [&, expr] { (void)eval_over(expr, columns); }; };
  for (const char* tag : {"DecimalLT", "DecimalPlus"}) {
    EXPECT_THAT(over_columns(call(tag, {col(2), i4(5)})), PanicsWith("cannot convert INT4(5) to decimal"));
    EXPECT_THAT(over_columns(call(tag, {col(1), col(2)})), PanicsWith("Cast column with type INT4"));
    EXPECT_THAT(over_columns(call(tag, {col(2), col(3)})), PanicsWith("s.len().is_even()"));
    EXPECT_THAT(over_columns(call(tag, {col(2)})), PanicsWith("index out of bounds"));
  }
  EXPECT_THAT([] { (void)eval_row(cast("DecimalFromInt2", i4(5))); }, PanicsWith("unexpected value type: INT4(5)"));
  EXPECT_FALSE(eval_row(call("DecimalFromInt2", {}, R"("typ":"DECIMAL")")));
}

TEST(NumericCasts, GiveCanonicalNumbers) {
  // Negative zero loses its sign, and 0.3F gives its short digits, not the longer ones of its
  // value as a double.
  const struct {
    std::string tag, from;
    Column input;
    std::vector<std::string> expected;
  } cases[] = {
      {"DecimalFromInt2", "int2", int2s({-32768, 0, null}), {"-32768", "0", "NULL"}},
      {"DecimalFromInt4", "int4", int4s({10000, null}), {"10000", "NULL"}},
      {"DecimalFromInt8", "int8", int8s({kMin, 100000000}), {"-9223372036854775808", "100000000"}},
      {"DecimalFromF32", "float4", float4s({0.3F, -0.0F, null}), {"0.3", "0", "NULL"}},
      {"DecimalFromF64", "float8", float8s({1e20, -1.5}), {"100000000000000000000", "-1.5"}},
  };
  for (const auto& [tag, from, input, expected] : cases) {
    EXPECT_EQ(eval_in_all_shapes([&](const JsonList& operands) { return cast(tag, operands[0]); }, {input}), expected);
    EXPECT_EQ(by_signature("numeric(" + from + ")", {col(1)}, DECIMAL), cast(tag, col(1)));
  }
  // NaN converts and infinity does not, unless it lies under a NULL.
  const Column special = float8s({std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()});
  const std::string expr = cast("DecimalFromF64", col(1, FLOAT8));
  EXPECT_THAT(eval_over(expr, {special}), FailsWith("<Internal error> cannot convert infinity to numeric"));
  EXPECT_EQ(text_of(unwrap(eval_over(expr, {special.with_validity(bools({true, false}).as_boolean().values())}))),
            "DECIMAL[NaN, NULL]");
}

}  // namespace
}  // namespace velmora::test
