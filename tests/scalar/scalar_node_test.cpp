/*
 * Checks how scalar expression nodes are read from JSON, written back, compared, cloned, walked
 * and evaluated. Small helpers build an expression as JSON text, parse_expr turns it into a tree,
 * and the tests compare trees, texts or results. The leaf tests put one kind of input slot into a
 * ScalarExecState and hand it to expect_outcomes, which evaluates an expression in row mode for
 * one value and in block mode for a whole column. Errors and panics are part of the outcome text,
 * so a failing evaluation is an expected result like any value.
 */
#include "scalar/constant.h"
#include "scalar/evaluate.h"
#include "scalar/structural/aggref.h"
#include "scalar/variable.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::ElementsAre;
using testing::StartsWith;

TEST(ScalarNode, WritesWhatItReadAndEqualsOnlyItself) {
  const std::string a = col(1);
  const std::string b = col(2);
  // Each text must denote a node of its own, because the loop below compares every pair and allows
  // equality only where the texts are the same. Many entries differ from another in one detail,
  // such as the type, the operand order or one aggregate option. The operators here all have two
  // operands, since one with fewer would equal another that starts with the same ones.
  const JsonList texts = {i4(7),
                          i4(8),
                          i8(7),
                          null_of(INT4),
                          null_of(DATE),
                          param(1),
                          param(2),
                          param(1, INT8),
                          extern_param(1),
                          a,
                          b,
                          outer_col(1),
                          col(1, DATE),
                          and_({a}),
                          and_({a, b}),
                          or_({a, b}),
                          not_(a),
                          is_null(a),
                          is_not_null(a),
                          is_null(b),
                          coalesce({a}),
                          coalesce({a, b}),
                          coalesce({b, a}),
                          case_when(INT4, {a, b}),
                          case_when(INT8, {a, b}),
                          case_when(INT4, {a, b, b}),
                          aggref("sum(int4)", 0, INT8, {a}),
                          aggref("sum(int4)", 1, INT8, {a}),
                          aggref("sum(int4)", 0, INT8, {a, b}),
                          aggref("sum(int4)", 0, INT8, {a}, {.split = "Final"}),
                          aggref("sum(int4)", 0, INT8, {a}, {.distinct = true}),
                          aggref("sum(int4)", 0, INT8, {a}, {.input_collation = {null}}),
                          op("Plusi4", {a, b}),
                          op("Subi4", {a, b}),
                          date_part("DtkYear", a),
                          date_part("DtkDay", a),
                          date_part("DtkYear", b)};
  for (const std::string& text : texts) {
    const Expr expr = parse_expr(text);
    // The helpers must build exactly the form that the writer gives, key order included, or this
    // comparison of strings fails.
    EXPECT_EQ(json::to_string(expr), text);
    for (const std::string& other : texts) EXPECT_EQ(expr->equal(*parse_expr(other)), text == other) << text << other;
  }

  // Equality ignores location and distinct_rows. The lengths 12 and 17 cover the key with its
  // quotes, the colon and the digit. If the helper stopped writing one of these keys, find would
  // give npos and replace would throw.
  std::string moved = aggref("count()", 0, INT8);
  moved.replace(moved.find(R"("location":0)"), 12, R"("location":5)");
  moved.replace(moved.find(R"("distinct_rows":0)"), 17, R"("distinct_rows":5)");
  EXPECT_TRUE(parse_expr(moved)->equal(*parse_expr(aggref("count()", 0, INT8))));

  EXPECT_EQ(json::debug_string(parse_expr(op("LTi4i4", {a, i4(5)}))),
            "LTi4i4 { inputs: [Variable { ty: INT4, varno: InnerVar, attrno: 1 }, "
            "Constant { val: Some(INT4(5)), typ: INT4 }] }");
}

TEST(ScalarNode, OperatorsCompareTheOperandsThatBothHave) {
  const std::string a = col(1, INT2);
  const std::string b = col(2, INT4);
  const std::string c = col(3, INT2);
  // Two operators are equal when their tags match and the operands at the positions both have are
  // equal. So {a} and {a, b, c} equal {a, b}, and so does an empty list, which leaves nothing to
  // compare, while {c, b} differs at the first position. This equality is not transitive: the
  // empty list equals both {a, b} and {c, b}.
  const Expr node = parse_expr(op("LTi2i4", {a, b}));
  const std::pair<std::string, bool> cases[] = {
      {op("LTi2i4", {a, b}), true},  {op("LTi2i4", {a, b, c}), true},    {op("LTi2i4", {}), true},
      {op("LTi2i4", {a}), true},     {op("LTi2i4", {c, b}), false},      {op("LEi2i4", {a, b}), false},
      {op("LTi4i2", {b, a}), false}, {call("DecimalLT", {a, b}), false}, {call("ScalarCoalesce", {a, b}), false},
  };
  for (const auto& [text, equal] : cases) {
    // Both directions are checked because either side may be the one with fewer operands.
    EXPECT_EQ(node->equal(*parse_expr(text)), equal) << text;
    EXPECT_EQ(parse_expr(text)->equal(*node), equal) << text;
  }
  // Other nodes evaluate all their operands, and equal nodes must give equal values.
  EXPECT_FALSE(parse_expr(coalesce({a}))->equal(*parse_expr(coalesce({a, c}))));
  EXPECT_FALSE(parse_expr(and_({a}))->equal(*parse_expr(and_({a, c}))));
}

/// Every node of the tree, the arguments of aggregates included.
void collect_nodes(const ScalarNode& node, std::vector<const ScalarNode*>& nodes) {
  nodes.push_back(&node);
  for (const Expr& child : node.children()) collect_nodes(*child, nodes);
  // The walk over children() does not reach the arguments of an aggregate, so they are visited
  // through their own field. Without this, a clone that shared an argument with its source would
  // go unnoticed.
  if (const auto* aggregate = node.as<ScalarAggref>()) {
    for (const Expr& argument : aggregate->arguments) collect_nodes(*argument, nodes);
  }
}

TEST(ScalarNode, ACloneSharesNothingAndEqualsItsSource) {
  const std::string a = col(1, BINARY);
  const JsonList trees = {
      text("bytes that must be copied"),
      param(3, INT8),
      case_when(INT4, {is_null(a), i4(1), coalesce({op("Plusi4", {col(2), i4(1)}), null_of(INT4)})}),
      and_({op("LTi4i4", {col(2), i4(5), col(3)}), not_(call("DecimalLT", {col(4, DECIMAL), col(4, DECIMAL)}))}),
      call("SimpleTextMatch", {a},
           R"("match_text":[37,97],"match_type":"MatchNormal","collation":"utf8mb4_bin","not":false)"),
      aggref("sum(int4)", 0, INT8, {op("Plusi4", {col(2), i4(1)})}, {.input_collation = {"utf8mb4_bin"}}),
      date_part("DtkYear", col(5, TIMESTAMP)),
  };
  for (const std::string& text : trees) {
    const Expr source = parse_expr(text);
    const Expr copy = source->clone();
    // The text is compared as well as equal(), which is too lenient on its own: if the clone of
    // LTi4i4 lost its third operand, the two nodes would still count as equal.
    EXPECT_EQ(json::to_string(copy), text);
    EXPECT_TRUE(copy->equal(*source)) << text;
    EXPECT_TRUE(source->equal(*copy)) << text;

    std::vector<const ScalarNode*> ours;
    std::vector<const ScalarNode*> theirs;
    collect_nodes(*source, ours);
    collect_nodes(*copy, theirs);
    // The counts must match first, because the search below looks only for shared addresses and
    // would also pass for a clone with nodes missing.
    ASSERT_EQ(ours.size(), theirs.size()) << text;
    for (const ScalarNode* node : ours) EXPECT_THAT(theirs, testing::Not(testing::Contains(node))) << text;
  }

  const Expr source = parse_expr(text("abc"));
  // Separate nodes could still point at the same string bytes, so the addresses of the bytes are
  // compared too. The temporary clone lives until the comparison is done, so its buffer cannot be
  // freed and its address reused in between.
  const auto value_bytes = [](const Expr& node) { return node->as<Constant>()->value()->unwrap_binary().data(); };
  EXPECT_NE(value_bytes(source->clone()), value_bytes(source));
}

TEST(ScalarNode, AChangeThroughChildrenMutLeavesTheSourceOfAClone) {
  const std::string text = and_({col(1, BOOL), or_({col(2, BOOL), col(3, BOOL)})});
  const Expr source = parse_expr(text);
  const std::shared_ptr<ScalarNode> copy = source->clone();
  ASSERT_EQ(copy->children_mut().size(), 2U);
  // children_mut must expose the node's own operand storage. If it returned a copy, the
  // assignments below would be lost.
  EXPECT_EQ(copy->children_mut().data(), copy->children().data());

  // To change a grandchild, the child is cloned, the clone is changed, and the clone is put back
  // in the child's place. The source keeps its own OR node, as the check of its text shows.
  const std::shared_ptr<ScalarNode> inner = copy->children_mut()[1]->clone();
  inner->children_mut()[0] = parse_expr(boolean(true));
  copy->children_mut()[1] = inner;
  copy->children_mut()[0] = parse_expr(col(4, BOOL));

  EXPECT_EQ(json::to_string(source), text);
  EXPECT_EQ(json::to_string(Expr(copy)), and_({col(4, BOOL), or_({boolean(true), col(3, BOOL)})}));
  EXPECT_FALSE(copy->equal(*source));
  // A leaf gives an empty range here instead of failing, so callers need not test for leaves
  // first.
  EXPECT_TRUE(parse_expr(col(1))->clone()->children_mut().empty());
}

TEST(ScalarNode, ReadsKeysInAnyOrderAndNamesWhatIsWrong) {
  // The type may come after the fields that depend on it, and an unknown key such as "note" is
  // skipped.
  EXPECT_TRUE(parse_expr(R"({"typ":"DATE","note":[1],"type":"Constant"})")->equal(*parse_expr(null_of(DATE))));
  // Of two "type" keys the first one counts, whereas a field given twice is refused, as the
  // "inputs" case below shows.
  EXPECT_EQ(parse_expr(R"({"inputs":[],"type":"GEi4i8","type":"LTi2i2"})")->tag(), "GEi4i8");

  // The message has to name the field or variant at fault. A misspelt key is reported through the
  // field it leaves missing: "input" on Plusi4 gives a missing `inputs`.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"type":"LTi4f8","inputs":[]})", "unknown variant `LTi4f8`, expected one of `"},
      {R"({"type":"Plusi4","input":[]})", "missing field `inputs`"},
      {R"({"type":"Plusi4","inputs":[],"inputs":[]})", "duplicate field `inputs`"},
      {R"({"type":"Plusi4","inputs":[null]})", "invalid type"},
      {R"({"type":"DatePart"})", "missing field `input`"},
      {R"({"type":"DatePart","input":[],"dtk":"year"})", "unknown variant `year`"},
  };
  for (const auto& [text, message] : refused) EXPECT_THAT(json::from_string<Expr>(text), FailsWith(message));
}

TEST(ScalarNode, WalksFindColumnReferencesButNotThoseOfAggregates) {
  const Expr expr = parse_expr(and_({is_null(col(3)), op("LTi4i4", {outer_col(1), variable("DirectVar", 2, INT4)}),
                                     col(0), aggref("sum(int4)", 0, INT8, {col(4)})}));
  // The flag chooses the side: false collects col references and true collects outer_col
  // references. The DirectVar with number 2 lands in neither set, number 0 is kept like any other,
  // and column 4 is absent because it occurs only inside the aggregate.
  std::set<uint64_t> inner;
  std::set<uint64_t> outer;
  scalar_tree_walk(*expr, false, inner);
  scalar_tree_walk(*expr, true, outer);
  EXPECT_THAT(inner, ElementsAre(0, 3));
  EXPECT_THAT(outer, ElementsAre(1));
  // The four flags stand for columns 1 to 4, whichever kind of variable reads them: 1 is read by
  // outer_col, 2 by the DirectVar and 3 by col. Column 4 stays false because only the aggregate's
  // argument names it.
  EXPECT_THAT(columns_read({&expr, 1}, 4), ElementsAre(true, true, true, false));
}

TEST(ParamVal, OnlyAValueTravelsAsJson) {
  // An empty parameter, a value and a typed NULL must all survive the round trip. The NULL carries
  // its type DATE in the text, since no value is there to show it.
  const std::string text = json_array({"null", param_value(Value::of<INT4>(5)), param_value(null, DATE)});
  EXPECT_EQ(json::to_string(unwrap(json::from_string<ParamList>(text))), text);
  EXPECT_THAT(json::from_string<ParamVal>(R"("VALUE")"), FailsWith("invalid type"));
  // A COLUMN is recognised but cannot be read, and this is a panic rather than an error result, so
  // the call is wrapped in a lambda for the matcher to run.
  EXPECT_THAT([] { return json::from_string<ParamVal>(R"({"COLUMN":{"atttype":"INT4","array":[]}})"); },
              PanicsWith("not implemented: deserialize array"));
}

// One expression with the start of its expected outcome in each mode, and whether is_constant must
// hold for it in the given state.
struct LeafCase {
  std::string expr;
  std::string in_row_mode;
  std::string in_block_mode;
  bool constant = false;
};

void expect_outcomes(const ScalarExecState& state, const std::vector<LeafCase>& cases) {
  for (const auto& [text, in_row_mode, in_block_mode, constant] : cases) {
    SCOPED_TRACE(text);
    const Expr expr = parse_expr(text);
    // Expectations are prefixes, so "error" accepts any error and long messages can be cut short.
    // A column is written with its closing bracket, which also pins down its number of rows.
    EXPECT_THAT(row_outcome(expr, state), StartsWith(in_row_mode));
    EXPECT_THAT(block_outcome(expr, state), StartsWith(in_block_mode));
    EXPECT_EQ(expr->is_constant(state), constant);
  }
}

TEST(Leaves, ConstantsAndParameters) {
  const DataBlock block = block_of({int4s({1, 2})});
  // Parameter numbers index these lists from 0: param(0) is the value 5, param(1) is empty and
  // param(2) is a column with one row, while the block has two.
  const ParamList exec = {ParamVal(Constant(Value::of<INT4>(5), INT4)), null, ParamVal(int8s({7}))};
  const ParamList external = {ParamVal(Constant(null, INT4))};
  const std::string mistyped = constant(Value::of<INT2>(1), INT4);
  // Row mode hands out a parameter's value without checking the declared type, so param(0, INT8)
  // gives 5, but block mode panics when it builds the INT8 column. A column parameter keeps its
  // own length, and the node above it reports the mismatch of 2 and 1 rows.
  expect_outcomes(
      ScalarExecState(SlotColumns{block}, {&exec, &external}),
      {
          {text("a"), "a", "BINARY[a, a]", true},
          {null_of(DATE), "NULL", "DATE[NULL, NULL]", true},
          {param(0), "5", "INT4[5, 5]", true},
          {param(0, INT8), "5", "panic: unexpected value type: INT4(5)", true},
          {extern_param(0, DATE), "NULL", "DATE[NULL, NULL]", true},
          {param(1), "error: Param(1) is empty ", "error: Param(1) is empty "},
          {param(2), "error: Param (2) was expected to be a constant, but a column was obtained.", "INT8[7]"},
          {op("Plusi4i8", {col(1), param(2)}), "error", "error: the operands have 2 and 1 rows"},
          {coalesce({param(2, INT8)}), "error", "error: Parameter gave 1 rows, but 2 were expected"},
      });
  // Number 3 is one past the end of a list that exists, which panics. With no list at all, the
  // same node gives the error "missing param: 3" below.
  EXPECT_THAT(block_outcome(parse_expr(param(3)), ScalarExecState(SlotColumns{block}, {&exec})),
              StartsWith("panic: index out of bounds"));

  // A block without columns has no rows, so constants become empty columns. The type check still
  // runs: the mistyped constant panics even though no row is asked for.
  const DataBlock no_columns;
  expect_outcomes(ScalarExecState(SlotColumns{no_columns}),
                  {
                      {i4(7), "7", "INT4[]", true},
                      {mistyped, "1", "panic: unexpected value type: INT2(1)", true},
                      {param(3), "error: missing param: 3", "error: missing param: 3"},
                      {extern_param(3), "error: missing extern param: 3", "error: missing extern param: 3"},
                  });
  // The constructor refuses a value that does not fit its type, whereas the same mismatch read
  // from JSON, as in `mistyped`, shows up only in block mode.
  EXPECT_THAT(
      [] { Constant(Value::of<INT2>(1), INT4); },
      testing::ThrowsMessage<PanicException>(testing::StrEq("not implemented: create constant for value INT2(1)")));
}

TEST(Leaves, VariablesReadTheirSideOfEachSlot) {
  const DataBlock outer = block_of({int4s({1, 2}), int4s({3, null})});
  const DataBlock inner = block_of({int4s({8, 9})});
  // The null entry is a column that was left out, and the final 2 is the number of rows.
  const SparseDataBlock sparse_outer = {{int4s({1, 2}), null}, 2};
  const SparseDataBlock sparse_inner = {{int4s({8, 9})}, 2};
  const std::string direct = variable("DirectVar", 1, INT4);
  const std::string no_rows = "error: The tuple interface has been deprecated, please use a vectorized interface.";
  const std::string absent = "error: missing column (1) in sparse datablock";

  // With a single block, col, outer_col and DirectVar all read it. Column numbers start at 1, so 0
  // and 3 are both out of bounds for two columns.
  expect_outcomes(ScalarExecState(SlotColumns{outer}), {{col(1), no_rows, "INT4[1, 2]"},
                                                        {outer_col(2), no_rows, "INT4[3, NULL]"},
                                                        {direct, no_rows, "INT4[1, 2]"},
                                                        {col(0), no_rows, "panic: index out of bounds"},
                                                        {col(3), no_rows, "panic: index out of bounds"}});
  expect_outcomes(ScalarExecState(SlotJoinColumns{outer, inner}),
                  {{col(1), no_rows, "INT4[8, 9]"},
                   {outer_col(1), no_rows, "INT4[1, 2]"},
                   {direct, no_rows, "error: unexpected input slot type SlotJoinColumns(DataBlock { meta: [INT4, "}});
  // Here the outer side is one row, index 1, holding 2 and NULL. Its columns therefore count as
  // constants, work in row mode and are repeated for both inner rows in block mode: 2 - 8 = -6 and
  // 2 - 9 = -7.
  expect_outcomes(ScalarExecState(SlotSemiAntiColumns{outer, 1, inner}),
                  {{col(1), no_rows, "INT4[8, 9]"},
                   {outer_col(1), "2", "INT4[2, 2]", true},
                   {outer_col(2), "NULL", "INT4[NULL, NULL]", true},
                   {op("Subi4", {outer_col(1), col(1)}), no_rows, "INT4[-6, -7]"}});
  // A left-out column is an error, not a panic, and the message counts from 0, so col(2) is
  // reported as column (1).
  expect_outcomes(ScalarExecState(SlotSparseColumns{sparse_outer}),
                  {{direct, no_rows, "INT4[1, 2]"}, {col(2), no_rows, absent}, {i4(0), "0", "INT4[0, 0]", true}});
  expect_outcomes(
      ScalarExecState(SlotJoinSparseColumns{sparse_outer, sparse_inner}),
      {{col(1), no_rows, "INT4[8, 9]"}, {outer_col(1), no_rows, "INT4[1, 2]"}, {outer_col(2), no_rows, absent}});
}

TEST(Leaves, AggregateReferencesReadTheSlotOfTheirMode) {
  const std::string first = aggref("count()", 0, INT8);
  const std::optional<Value> group[] = {Value::of<INT8>(4)};
  const DataBlock groups = block_of({int8s({4, null})});
  const DataBlock no_aggregates;
  const std::string not_column = "error: The aggref slot should be COLUMN, but got ";
  const std::string not_value = "error: The aggref slot should be VALUE, but got COLUMN";

  // Without aggregates, row mode gives NULL for a reference. Block mode fails even for a constant,
  // as nothing tells it how many rows to make.
  expect_outcomes(ScalarExecState(SlotDummy{}), {{first, "NULL", not_column + "None"},
                                                 {i4(0), "0", "error: unexpected input slot type SlotDummy", true}});
  // Aggregate values stand for one group, so a constant becomes a column of one row. The second
  // argument of aggref is the position in this list, hence position 1 is out of bounds.
  expect_outcomes(ScalarExecState(SlotDummy{}, {}, AggrefValues{group}),
                  {{first, "4", not_column + "Some(VALUES(["},
                   {aggref("count()", 1, INT8), "panic: index out of bounds", not_column},
                   {i4(0), "0", "INT4[0]", true}});
  // With aggregate columns, a constant takes their row count, here two groups.
  expect_outcomes(ScalarExecState(SlotDummy{}, {}, AggrefColumns{groups}),
                  {{first, not_value, "INT8[4, NULL]"}, {i4(0), "0", "INT4[0, 0]", true}});
  // With no aggregate columns to count, a constant still gives one row, unlike a SlotColumns over
  // an empty block, which gives none.
  expect_outcomes(ScalarExecState(SlotDummy{}, {}, AggrefColumns{no_aggregates}), {{i4(0), "0", "INT4[0]", true}});
}

}  // namespace
}  // namespace velmora::test
