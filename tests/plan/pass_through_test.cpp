/*
 * Runs small plans that produce or pass on rows and compares the outcome with literal rows or an
 * error text. Helper functions build each plan as a string, `run` executes it, and `rows_of`
 * writes a row as its cells joined by "|". Blocks are counted apart from rows where the cutting
 * into blocks matters.
 */
#include "support/matchers.h"
#include "support/plans.h"

namespace velmora::test {
namespace {

using enum ColumnType;

TEST(Series, FillsBlocksOf4096RowsUpToTheExtremes) {
  // The end is exclusive, so the range holds 4097 values: 4096 fill the first block and INT32_MAX
  // - 1 is left for the second.
  const auto blocks = unwrap(run(series(INT32_MAX - 4097, INT32_MAX)));
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(rows_of(blocks[1]), Rows{"2147483646"});
  EXPECT_EQ(rows_of(run(series(5, INT32_MIN))), Rows{});
  EXPECT_EQ(rows_of(run(series(-7, -4, "Modular"))), (Rows{"-2", "-1", "0"}));
  EXPECT_EQ(rows_of(run(series(2000, 2001, "RandomInteger"))), Rows{"-965917296"});
}

TEST(Projection, FiltersThenComputesAndSendsEvenEmptiedBlocks) {
  const std::string input = values({block_of({int4s({1, 2, 3}), bools({true, null, false}), texts({"a", "b", "c"})}),
                                    block_of({int4s({4}), bools({false}), texts({"d"})})});
  // A null condition drops its row just as false does.
  EXPECT_EQ(rows_of(run(projection(input, col(2, BOOL)))), Rows{"1|true|a"});
  const auto projected = run(projection(input, is_null(col(2, BOOL)), json_array({col(3, BINARY), i8(7)})));
  EXPECT_EQ(rows_of(projected), Rows{"b|7"});
  EXPECT_EQ(projected->size(), 2);
}

TEST(Projection, FailuresOfTheChildOrOfThePlanEndItWithAnError) {
  const std::string numbers = series(0, 10);
  const std::pair<std::string, std::string> cases[] = {
      {projection(items({report_err("from below")}), "null"), "<Internal error> from below"},
      {projection(items({TextItem{"it broke"}}), "null"), "<Panic> :it broke"},
      {projection(numbers, col(1)), "Cast column with type INT4"},
      {projection(numbers, "null", json_array({col(2)})), "out of bounds"},
      {projection(numbers, boolean(false), json_array({col(0)})), "<Panic>"},
      {projection(numbers, param(3, BOOL)), ""},
      {projection(numbers, and_({boolean(true), col(1)})), ""},
      {projection(numbers, call("ScalarBool", {}, R"("ty":"NOT")")), ""},
  };
  for (const auto& [plan, text] : cases) EXPECT_THAT(run(plan), FailsWith(text)) << plan;
}

TEST(Limit, PassesExactlyItsWindow) {
  const std::string input = values({block_of({int4s({0, 1, 2, 3})}), block_of({int4s({})}), block_of({int4s({4, 5})})});
  // A count of 2.9 is cut to 2, a null count sets no bound and a null offset skips nothing. A
  // negative count gives no rows, while a negative offset is an error. INT64_MAX with 1e19 checks
  // that offset plus count cannot overflow into a valid window.
  const std::tuple<std::string, std::string, Rows> cases[] = {
      {i2(2), i8(3), {"2", "3", "4"}},
      {i4(1), f8(2.9), {"1", "2"}},
      {i4(4), null_of(INT8), {"4", "5"}},
      {null_of(INT8), i4(1), {"0"}},
      {i8(5), f4(1e30F), {"5"}},
      {i8(INT64_MAX), f8(1e19), {}},
      {"null", f8(-1), {}},
      {i4(4), i4(0), {}},
  };
  for (const auto& [offset, count, rows] : cases) EXPECT_EQ(rows_of(run(limit(input, offset, count))), rows) << count;

  // The wanted row is the tenth of over two billion, so a limit that read its input to the end
  // would take very long here.
  EXPECT_EQ(rows_of(run(limit(series(0, INT32_MAX), i4(9), i4(1), json_array({col(1), col(1)})))), Rows{"9|9"});
  EXPECT_THAT(run(limit(input, i4(-1), "null")), FailsWith("must not be negative"));
  EXPECT_THAT(run(limit(input, "null", boolean(true))), FailsWith("invalid limit/offset value: BOOL(true)"));
}

}  // namespace
}  // namespace velmora::test
