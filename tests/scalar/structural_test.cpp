/*
 * Checks the nodes that combine other expressions: AND, OR, NOT, the NULL tests, COALESCE and
 * CASE. Row mode is pinned down first by a table of cases, and block mode is then compared with it
 * row by row on random trees. Further tests use operands that fail when evaluated, kFailing and
 * the Guarded node, to show that block mode passes each operand a selection of only the rows still
 * undecided. The last test covers merging of columns and the errors for malformed nodes.
 */
#include <mutex>
#include <random>

#include "scalar/evaluate.h"

namespace velmora::test {
namespace {

using enum ColumnType;

/// A BOOL column that fails if it is asked for a row in which column 1 is 0, as a division by that column would.
class Guarded final : public ScalarKind<Guarded> {
 public:
  // The registry finds the node by this name, which the test below writes as the "type" in its
  // JSON.
  static constexpr std::string_view type_name = "Guarded";
  static constexpr auto fields() { return std::tuple{}; }

  ColumnType typ() const override { return BOOL; }
  Result<std::optional<MatValue>> eval(const ScalarExecState&) const override {
    return fail(tuple_interface_deprecated());
  }
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override {
    const auto& divisors = TRY(state.column(0))->as_primitive<int32_t>();
    MutableBitmap wanted;
    for (size_t row = 0; row < divisors.len(); ++row) {
      // A null selection asks for every row. The result holds true exactly in the rows that were
      // asked for and has no NULLs.
      wanted.push(selection == nullptr || (*selection)[row]);
      // A NULL divisor does not fail, as a division by NULL would not, so only a valid 0 in a
      // wanted row counts.
      if (wanted[row] && divisors.is_valid(row) && divisors[row] == 0) return internal_error("division by zero");
    }
    return Column(BOOL, BooleanArray(wanted.freeze()));
  }
};

std::string random_tree(std::mt19937& random, int depth) {
  // Leaves are outer columns because the comparison in row mode needs a single value per column,
  // and only the outer side of a SlotSemiAntiColumns offers that.
  if (depth == 0) return outer_col(random() % 4 + 1, BOOL);
  JsonList operands(random() % 4 + 1);
  // The remaining depth is drawn from 0 to depth - 1, so it shrinks at each level and the
  // recursion ends.
  for (std::string& operand : operands) operand = random_tree(random, static_cast<int>(random() % depth));
  switch (random() % 6) {
    case 0: return and_(operands);
    case 1: return or_(operands);
    case 2: return not_(operands[0]);
    case 3: return null_test(random() % 2 == 0, operands[0]);
    case 4: return coalesce(operands);
    default: return case_when(BOOL, operands);
  }
}

TEST(Structural, RowModeFollowsThreeValuedLogic) {
  const std::string yes = boolean(true);
  const std::string no = boolean(false);
  const std::string unknown = null_of(BOOL);
  // kFailing fails whenever it is evaluated, so a case that gives a value proves that it was
  // skipped. AND stops at the first false but not at NULL. CASE takes pairs of condition and
  // value, a NULL condition does not match, and an odd last operand is the ELSE: {no, kFailing,
  // i4(3)} gives 3. Operand types are not checked in row mode, so the INT4 0 does not count as
  // false.
  const std::pair<std::string, std::string_view> cases[] = {
      {and_({unknown, no, kFailing}), "false"},
      {and_({unknown, yes}), "NULL"},
      {and_({yes, i4(0)}), "true"},
      {and_({yes, kFailing}), "error: missing param: 9"},
      {or_({unknown, yes, kFailing}), "true"},
      {or_({no, unknown}), "NULL"},
      {or_({}), "false"},
      {not_(unknown), "NULL"},
      {not_(no), "true"},
      {is_null(unknown), "true"},
      {is_not_null(unknown), "false"},
      {coalesce({unknown, no, kFailing}), "false"},
      {coalesce({unknown, unknown}), "NULL"},
      {case_when(INT4, {unknown, kFailing, yes, i4(2), kFailing}), "2"},
      {case_when(INT4, {no, kFailing, i4(3)}), "3"},
      {case_when(INT4, {no, i4(1)}), "NULL"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(row_outcome(parse_expr(text)), expected) << text;
}

TEST(Structural, BlockModeAgreesWithRowModeOnRandomTrees) {
  // The fixed seed gives the same trees in every run, so a failure can be repeated.
  std::mt19937 random(7);
  const auto random_bits = [&](unsigned percent_set) {
    return Bitmap::from_predicate(200, [&](size_t) { return random() % 100 < percent_set; });
  };
  // The value bits under NULL rows are as random as the others, and the slice starts inside a word.
  const DataBlock block = block_of({Column(BOOL, BooleanArray(random_bits(50), random_bits(70))),
                                    Column(BOOL, BooleanArray(random_bits(50), random_bits(30))),
                                    Column(BOOL, BooleanArray(random_bits(50))),
                                    Column(BOOL, BooleanArray(random_bits(100), random_bits(100)))})
                              .slice(13, 150);
  for (int round = 0; round < 500; ++round) {
    const std::string text = random_tree(random, 4);
    const Expr expr = parse_expr(text);
    const std::vector<std::string> rows = rows_of(unwrap(expr->vectorized_eval(ScalarExecState(SlotColumns{block}))));
    ASSERT_EQ(rows.size(), block.num_rows());
    for (size_t row = 0; row < rows.size(); ++row) {
      // The same block serves as the outer side with one row picked, so row mode sees exactly the
      // values that block mode had in that row. The inner side is never read.
      ASSERT_EQ(rows[row], row_outcome(expr, ScalarExecState(SlotSemiAntiColumns{block, row, block}))) << text;
    }
  }
}

TEST(Structural, BlockModeAsksOperandsOnlyForTheRowsThatReachThem) {
  static std::once_flag once;
  // The registry outlives a single run of the test, so the node is added once even if the test is
  // repeated in the same process.
  std::call_once(once, [] { ScalarNode::registry().add<Guarded>(); });
  const DataBlock block = block_of({int4s({0, 1, null}), bools({true, null, null})});
  const std::string guarded = R"({"type":"Guarded"})";
  const std::string zero = op("EQi4i4", {col(1), i4(0)});
  const std::string nonzero = not_(zero);
  const std::string yes = boolean(true);
  // Only row 0 has a zero, so Guarded fails exactly when row 0 reaches it. `nonzero` is false,
  // true, NULL: as the first operand of AND it settles row 0, and Guarded sees rows 1 and 2,
  // giving false, true, NULL. In the opposite order Guarded is asked for all rows and fails. The
  // deeply nested case shows that each kind of node passes its selection on.
  const std::pair<std::string, std::string_view> cases[] = {
      {and_({guarded, nonzero}), "error: division by zero"},
      {and_({nonzero, guarded}), "BOOL[false, true, NULL]"},
      {or_({zero, guarded}), "BOOL[true, true, true]"},
      {coalesce({col(2, BOOL), guarded}), "BOOL[true, true, true]"},
      {case_when(BOOL, {nonzero, guarded}), "BOOL[NULL, true, NULL]"},
      {case_when(BOOL, {zero, boolean(false), guarded}), "BOOL[false, true, true]"},
      {case_when(BOOL, {zero, boolean(false), guarded, yes}), "BOOL[false, true, true]"},
      {or_({zero, not_(is_null(and_({yes, coalesce({case_when(BOOL, {yes, guarded})})})))}), "BOOL[true, true, true]"},
      // Once no row is left, nothing more is evaluated.
      {and_({boolean(false), kFailing}), "BOOL[false, false, false]"},
      {and_({null_of(BOOL), kFailing}), "error: missing param: 9"},
      {or_({is_null(col(1)), is_not_null(col(1)), kFailing}), "BOOL[true, true, true]"},
      {coalesce({col(2, BOOL), yes, kFailing}), "BOOL[true, true, true]"},
      {case_when(BOOL, {yes, yes, kFailing, kFailing, kFailing}), "BOOL[true, true, true]"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(block_outcome(parse_expr(text), block), expected) << text;
}

TEST(Structural, BlockModeMergesAnyTypeAndRefusesMalformedNodes) {
  const DataBlock block = block_of({bools({true, false, null}), texts({null, "b", null}),
                                    scaled_decimals(2, {150, null, null}), decimals({"7", "0.001", null})});
  const std::string flag = col(1, BOOL);
  // Merging works on the actual columns: 150 at scale 2 is 1.5 and stands next to 0.001 from a
  // column of another scale. Block mode also checks each operand's column against the expected
  // type, so a variable declared DECIMAL over a BINARY column is refused, and it rejects the empty
  // AND and COALESCE.
  const std::pair<std::string, std::string_view> cases[] = {
      {coalesce({col(2, BINARY), text("z")}), "BINARY[z, b, z]"},
      {coalesce({col(3, DECIMAL), col(4, DECIMAL)}), "DECIMAL[1.5, 0.001, NULL]"},
      {case_when(INT8, {flag, i8(1), not_(flag), i8(2)}), "INT8[1, 2, NULL]"},
      {case_when(DATE, {}), "DATE[NULL, NULL, NULL]"},
      {call("ScalarBool", {flag, flag}, R"("ty":"NOT")"), "error: NOT cannot have multi arguments"},
      {and_({}), "error: ScalarBool needs 1 input, but has 0"},
      {coalesce({}), "error: ScalarCoalesce needs 1 input, but has 0"},
      {or_({flag, i4(1)}), "error: Constant gave a column of type INT4, but BOOL was expected"},
      {case_when(DECIMAL, {flag, col(2, DECIMAL)}),
       "error: Variable gave a column of type BINARY, but DECIMAL was expected"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(block_outcome(parse_expr(text), block), expected) << text;
  // With no rows, nothing is evaluated, not even the ELSE, yet the empty column still has the
  // declared type.
  EXPECT_EQ(block_outcome(parse_expr(case_when(INT4, {kFailing})), block.slice(0, 0)), "INT4[]");
}

}  // namespace
}  // namespace velmora::test
