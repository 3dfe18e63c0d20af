/*
 * Scalar expressions are evaluated here inside whole fragments, as filter, targets and limit. One
 * plan combines dates, a parameter, CASE and COALESCE over many rows, and its three result rows
 * can be worked out by hand. A list of failing expressions follows, run through the same client,
 * which must still serve a plan afterwards.
 */
#include "support/matchers.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using enum ColumnType;

TEST(Expressions, AFragmentComputesOverItsRowsAndOutlivesItsFailures) {
  Node node;
  NodeClient client = node.client();

  const std::string day = op("PlusDateDays", {constant<DATE>(0), col(1)});
  const std::string next_month = op("PlusDateInterval", {day, constant<INTERVAL>({.month = 1})});
  const std::string third = op("Remi4", {col(1), i4(3)});
  // With 27 as the parameter the numbers 27, 28, 30, 31 and on pass, since day 29 is excluded.
  const std::string quals =
      and_({op("GEi4i8", {col(1), param(0, INT8)}), not_(op("DateEQ", {day, constant<DATE>(29)}))});
  // For 30 the day is 31 January, and a month later is 2 March, as February has 29 days here. 30 %
  // 3 is 0, so the division gives NULL and COALESCE turns it into -1, while CASE has no matching
  // branch and gives NULL.
  const std::string targets =
      json_array({date_part("DtkDay", next_month), coalesce({op("Divi4", {col(1), third}), i4(-1)}),
                  case_when(FLOAT8, {op("EQi4i4", {third, i4(1)}), op("Divf8", {op("Casti4tof8", {col(1)}), f8(2)})})});
  // The limit skips 1 row and takes 1 + 2 = 3 of them: 28, 30 and 31.
  const std::string plan = limit(projection(series(0, 10'000), quals, targets), i8(1), op("Plusi8", {i8(1), i8(2)}));
  EXPECT_EQ(rows_of(client.run(plan, config(), task_params({param_value(Value::of<INT8>(27))}))),
            (Rows{"29|28|14", "2|-1|NULL", "1|31|15.5"}));

  // The input is -2 to 1. INT32_MIN / -1 overflows on the second row, and INT32_MAX as a date
  // stands for infinity. Columns count from 1, so col(0) is out of range, as is param(0) when no
  // parameters are sent.
  const std::pair<std::string, std::string_view> failures[] = {
      {op("Divi4", {i4(INT32_MIN), col(1)}), "attempt to divide with overflow"},
      {op("SubDate", {day, constant<DATE>(INT32_MAX)}), "<Internal error> cannot subtract infinite dates"},
      {op("Plusi8", {col(1), col(1)}), "Cast column with type INT4 to array"},
      {op("Plusi4", {col(1)}), "<Internal error> Plusi4 needs 2 inputs"},
      {col(0), "index out of bounds"},
      {param(0), "index out of bounds"},
      // The left operand goes first even where it is computed from constants alone, so its failure is the one seen.
      {op("Plusi4", {op("Divi4", {i4(INT32_MIN), i4(-1)}), op("Plusi4", {col(1)})}), "attempt to divide with overflow"},
      {op("LTi4i4", {op("Divi4", {i4(INT32_MIN), i4(-1)}), op("Plusi4", {col(1)})}), "attempt to divide with overflow"},
  };
  for (const auto& [target, message] : failures) {
    EXPECT_THAT(client.run(projection(series(-2, 2), "null", json_array({target}))), FailsWith(message)) << target;
  }
  // The client is the one that saw all the failures, so neither its connection nor the node may
  // have gone down with them.
  EXPECT_THAT(client.run(series(0, 1)), IsOk());
}

}  // namespace
}  // namespace velmora::test
