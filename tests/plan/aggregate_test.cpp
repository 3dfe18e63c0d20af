/*
 * Runs aggregation plans built as JSON and compares their rows, or their error, with literal
 * expectations. every_form turns one Aggregation into a simple and a two-stage plan and, if it has
 * groups, also into a partitioned and a spilling one, so a single expectation covers several ways
 * of reaching the same groups. expect_in_every_form does this on input cut into one-row blocks.
 * Results with several groups are sorted first, since their order is not part of the expectation.
 * Further tests pin the bytes of partial states, feed damaged states to the final stage, and check
 * that failures and cancels arrive without earlier rows. The last test covers removal of duplicate
 * keys.
 */
#include <thread>

#include "plan/aggregate/agg_state.h"
#include "support/aggregations.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using enum ColumnType;

constexpr const char* kCaseless = "utf8mb4_general_ci";
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Puts the input under a projection that carries the column types. every_form needs it for the
// spilling plan, which takes no layout argument, unlike the partitioned one.
std::string declared(const std::string& input, const std::vector<ColumnType>& layout) {
  return task(R"({"type":"Projection"})", {input}, layout);
}

std::vector<std::string> every_form(const Aggregation& query, const std::string& input,
                                    const std::vector<ColumnType>& layout) {
  std::vector<std::string> plans = {query.simple(input), query.two_stage(input)};
  // Without groups there is no key to divide the rows by, so such a query gets two plans instead
  // of four.
  if (!query.groups.empty()) {
    plans.push_back(query.partitioned(input, layout));
    plans.push_back(query.spilling(declared(input, layout), 4, 1000));
  }
  return plans;
}

/// Feeds every row as a block of its own, between blocks without rows.
void expect_in_every_form(const Aggregation& query, const DataBlock& input, const Rows& expected) {
  // Three rows become seven blocks: empty, row, empty, row, empty, row, empty. Input without rows
  // stays one empty block. The initializer list copies blocks[0] before insert can reallocate the
  // vector, so reading it in the same call is valid.
  std::vector<DataBlock> blocks = {input.slice(0, 0)};
  for (size_t row = 0; row < input.num_rows(); ++row) blocks.insert(blocks.end(), {input.slice(row, 1), blocks[0]});
  for (const std::string& plan : every_form(query, values(blocks), {input.meta().begin(), input.meta().end()})) {
    // Only the actual rows are sorted here, so callers must list the expected ones in sorted
    // order.
    EXPECT_EQ(sorted_rows_of(run(plan)), expected);
  }
}

// Replaces the first occurrence only. If the pattern is absent, find returns npos and replace
// throws std::out_of_range, so a changed plan text cannot slip through unmodified.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(Aggregate, KindsReadWriteAndPrint) {
  const std::string call = replaced(aggref("max(float4)", 0, FLOAT4, {col(1)}), R"("type":"ScalarAggref",)", "");
  const auto kind = [&](std::string_view tag, std::string_view inner) {
    return fmt::format(R"({{"type":"{}","inner":{{{}}},"aggref":{}}})", tag, inner, call);
  };
  register_scalar_nodes();
  const std::string input = R"("input":)" + col(1);
  // The comparison is on text, so field order and number format count as well as values. The first
  // initval below is 2 to the power of 64, one more than an unsigned 64-bit integer holds, and it
  // must come back digit for digit.
  for (const std::string& text : {
           kind("CountTimeStampTz", R"("input":null)"),
           kind("SumInt8", R"("ty":"DECIMAL",)" + input + R"(,"initval":18446744073709551616,"_mark":null)"),
           kind("AvgFloat4", input + R"(,"initval":0.0,"_mark":null)"),
           kind("MinInt2", R"("ty":"INT2",)" + input + R"(,"initval":32767)"),
           kind("MaxDecimal", input),
           kind("AnyTimestampTz", R"("ty":"TIMESTAMPTZ",)" + input + R"(,"_mark":null)"),
           kind("AnyText", R"("ty":"BINARY","in_slot":2)"),
           kind("AnyDecimal", R"("ty":"DECIMAL",)" + input),
       }) {
    EXPECT_EQ(json::to_string(unwrap(json::from_string<Aggregate>(text))), text);
  }
  // Adding or removing an aggregate kind changes this count, so it has to be updated together with
  // the registry.
  EXPECT_EQ(AggregateFunction::registry().tags().size(), 51);
  // An explicit null for `_mark` is accepted above, but leaving the field out is an error.
  EXPECT_THAT(json::from_string<Aggregate>(kind("AvgInt4", input + R"(,"initval":0)")),
              FailsWith("missing field `_mark`"));

  const std::string state = fmt::format(R"({{"aggs":[{}],"aggkind":"Simple","numGroups":1}})", kind("CountStar", ""));
  EXPECT_THAT(run(task(R"({"type":"SimpleHashAggregation","state":)" + state + "}", {series(0, 1)})),
              FailsWith("The targetlist of aggregation node is missing, node: HashAggWorker { state: AggState { "
                        "group_columns: None, collations: None, aggs: Some([CountStar { inner: AggregateCount { input: "
                        "None }, aggref: ScalarAggref {"));
}

TEST(Aggregate, PartialStatesHaveTheBytesThatPeersRead) {
  // Fourteen hex digits are seven zero bytes, so "02" followed by zeros7 is the number 2 as a
  // little-endian 64-bit integer.
  const std::string zeros7(14, '0');
  const std::string zeros8(16, '0');
  // The integer cases show the layout. The sum of 1 and 2 is 3 in eight bytes followed by a zero
  // word, while a sum over nothing but null has 1 in that second word. For INT8 input both parts
  // take sixteen bytes. The max over a null INT2 starts with 0080, which is -32768 in
  // little-endian order, and then has 1 in the second field.
  const std::tuple<const char*, Column, std::string> cases[] = {
      {"count", int4s({1, null, 3}), "02" + zeros7},
      {"sum", int2s({1, 2}), "03" + zeros7 + zeros8},
      {"sum", int4s({null}), zeros8 + "01" + zeros7},
      {"sum", int8s({-1}), std::string(32, 'f') + zeros8 + zeros8},
      {"sum", float4s({1}), "0000803f00000000"},
      {"avg", int8s({2, 3}), "05" + zeros7 + zeros8 + "02" + zeros7 + zeros8},
      {"avg", float4s({1}), "000000000000f03f01" + zeros7},
      {"max", int2s({null}), "00800100"},
      {"min", int4s({7, 9}), "0700000000000000"},
      {"sum", scaled_decimals(2, {150, 50}), "010000000200"},
      {"sum", decimals({null}), ""},
      {"avg", decimals({"1", "2"}), "02" + zeros7 + "010000000300"},
      {"avg", decimals({null}), zeros8},
      {"max", decimals({null}), "NULL"},
  };
  for (const auto& [function, input, expected] : cases) {
    const Aggregation query{.calls = {{function, col(1, input.atttype())}}};
    const std::vector<DataBlock> blocks = unwrap(run(query.partial(values({block_of({input})}))));
    // Has to be an assertion that leaves the test, because blocks[0] is read right after it.
    ASSERT_EQ(blocks.size(), 1) << "workers without rows send nothing";
    const BinaryArray& states = blocks[0].column(0).as_binary();
    const std::vector<uint8_t> bytes(states[0].begin(), states[0].end());
    // is_valid keeps a null state apart from a valid state of zero length; the joined bytes alone
    // would look the same.
    EXPECT_EQ(states.is_valid(0) ? fmt::format("{:02x}", fmt::join(bytes, "")) : "NULL", expected) << function;
  }
}

TEST(Aggregate, FloatsKeepTheirSpecialValues) {
  const std::string x = col(2, FLOAT8);
  // The infinities in groups 1 and 2 must survive as results and not be taken for the starting
  // value of max or min. In group 4 the NaNs lose to 2 for both max and min, yet they count
  // separately under DISTINCT: NaN, 2 and NaN make three values.
  expect_in_every_form(
      {.groups = {col(1)}, .calls = {{"max", x}, {"min", x}, {"count", x, true}}},
      block_of({int4s({1, 2, 3, 3, 4, 4, 4, 5}), float8s({-kInfinity, kInfinity, kNan, kNan, kNan, 2, kNan, null})}),
      {"1|-inf|-inf|1", "2|inf|inf|1", "3|nan|nan|2", "4|2|2|3", "5|NULL|NULL|0"});

  // As a group key NaN equals NaN, so the last three rows form one group, giving "3|2". The two
  // zeros are equal both as keys and as distinct values, giving "2|1".
  Aggregation by_float{.groups = {col(1, FLOAT8)}, .calls = {{"count"}, {"count", x, true}}};
  by_float.targets = {by_float.result(1), by_float.result(2)};
  const DataBlock input = block_of({float8s({0.0, -0.0, kNan, kNan, kNan}), float8s({-0.0, 0.0, 1, 1, 2})});
  EXPECT_EQ(sorted_rows_of(run(by_float.partitioned(values({input}), {FLOAT8, FLOAT8}))), (Rows{"2|1", "3|2"}));
}

TEST(Aggregate, DecimalSumsStayExactBeyond128Bits) {
  const Cells<int64_t> large(40, INT64_MAX);
  const DataBlock whole = block_of({scaled_decimals(0, large)});
  const DataBlock tiny = block_of({scaled_decimals(18, {1})});
  const Aggregation query{.calls = {{"sum", col(1, DECIMAL)}}};
  // Eighty times INT64_MAX is 737869762948382064560. The one cell of scale 18 forces the sum to
  // that scale, where it is about 7.4e38 and no longer fits even an unsigned 128-bit integer,
  // whose limit is about 3.4e38.
  EXPECT_EQ(rows_of(run(query.simple(values({whole, tiny, whole})))), Rows{"737869762948382064560.000000000000000001"});
  EXPECT_THAT(run(query.simple(values({block_of({decimals({"1", "NaN"})})}))), FailsWith("<Panic>"));
}

TEST(Aggregate, EmptyInputGivesDefaultsOnlyWithoutGroups) {
  const DataBlock nothing = block_of({int4s({})});
  expect_in_every_form({.calls = {{"count"}, {"count", col(1), true}, {"any", col(1)}}}, nothing, {"0|0|NULL"});
  expect_in_every_form({.calls = {{"sum", col(1), true}, {"count", col(1), true}}}, nothing, {"NULL|0"});
}

TEST(Aggregate, GroupedWithOnlyDistinctAggregates) {
  const Aggregation query{.groups = {col(1)}, .calls = {{"sum", col(2), true}, {"count", col(2), true}}};
  AggState state = unwrap(json::from_string<AggState>(query.state(AggSplitKind::Simple)));
  // The generated state lists one more aggregate ahead of the two calls. Removing it leaves
  // nothing but DISTINCT aggregates.
  state.aggs->erase(state.aggs->begin());
  state.targetlist->clear();
  for (Aggregate& aggregate : *state.aggs) {
    const NewAggregate renumbered = make_aggfn(aggregate->aggref());
    // Each remaining aggregate has moved up one place, so its number must drop by one to match.
    // This has to happen before the target below is copied from it.
    --renumbered->aggref_mut().aggno;
    state.targetlist->push_back(std::make_shared<ScalarAggref>(renumbered->aggref()));
    aggregate = renumbered;
  }
  const std::string plan =
      query.partitioned(values({block_of({int4s({null, 1, 1, 1}), int4s({4, 2, 2, 3})})}), {INT4, INT4});
  // The edited state is swapped in by its exact text, which works only while the plan embeds
  // query.state unchanged. The null key forms a group of its own with sum 4; key 1 adds the
  // distinct values 2 and 3 to 5.
  EXPECT_EQ(sorted_rows_of(run(replaced(plan, query.state(AggSplitKind::Simple), json::to_string(state)), config(8))),
            (Rows{"4|1", "5|2"}));
}

TEST(Aggregate, WildEstimatesHotKeysAndManyGroups) {
  Aggregation query{.groups = {col(1)}, .calls = {{"count"}, {"count", col(1), true}}, .estimate = UINT64_MAX};
  const Rows five = {"0|20000|1", "1|20000|1", "2|20000|1", "3|20000|1", "4|20000|1"};
  // The 100,000 rows hold five keys, 20,000 rows apiece. Both numeric arguments go to their
  // maximum here and to 1 and 0 below, and neither choice may change the result.
  EXPECT_EQ(sorted_rows_of(run(query.spilling(series(0, 100'000, "Modular"), UINT64_MAX, UINT64_MAX))), five);
  EXPECT_EQ(sorted_rows_of(run(query.spilling(series(0, 100'000, "Modular"), 1, 0))), five);

  const Aggregation totals{.calls = {{"count"}, {"sum", col(1)}, {"max", col(2, INT8)}}};
  query = {.groups = {col(1)}, .calls = {{"count"}}};
  for (const std::string& plan : every_form(query, append({series(0, 8192), series(0, 8192)}), {INT4})) {
    // Aggregating the groups again checks thousands of them in one row. The keys 0 to 8191 add up
    // to 33550336. A key split over two groups would raise the count above 8192.
    EXPECT_EQ(rows_of(run(totals.simple(plan))), Rows{"8192|33550336|2"});
  }
}

TEST(Aggregate, OnlyTargetsAndHavingSeeParameters) {
  const std::string params = task_params({param_value(Value::of<INT4>(3))});
  Aggregation query{.groups = {col(1)}, .calls = {{"count"}}};
  // Column 0 of the result is the group key, so of the keys 0 to 4 only 4 exceeds the parameter 3.
  // The same parameter inside an aggregate's argument is reported as missing, as the last check of
  // this test shows.
  query.having = op("GTi4i4", {query.result(0), param(0)});
  query.targets = {query.result(0), param(0)};
  for (const std::string& plan : every_form(query, series(0, 5), {INT4})) {
    EXPECT_EQ(rows_of(run(plan, config(), params)), Rows{"4|3"});
  }
  query.calls = {{"sum", param(0)}};
  EXPECT_THAT(run(query.simple(series(0, 5)), config(), params), FailsWith("missing param: 0"));
}

TEST(Aggregate, CorruptPartialStatesAreRefused) {
  // Several inputs fail at a chosen depth. Seven bytes are one short of a count. Seventeen bytes
  // hold the sixteen-byte sum of INT8 but not the rest of its state. In the last text, eight bytes
  // can be read as a count before the remainder fails as a decimal.
  const std::tuple<AggCall, Column, const char*> cases[] = {
      {{"count"}, texts({"1234567"}), "The input aggregation partial state is too short"},
      {{"sum", col(1, INT8)}, texts({std::string_view("0123456789abcdef0")}), "partial state is too short"},
      {{"max", col(1)}, texts({"12345678", null}), "The input aggregation partial state is NULL"},
      {{"avg", col(1)}, int8s({1}), "Cast column with type INT8"},
      {{"avg", col(1, DECIMAL)}, texts({"1234"}), "<Panic>"},
      {{"avg", col(1, DECIMAL)}, texts({"12345678garbage!"}), "malformed decimal"},
      {{"any", col(1, DATE)}, int4s({1}), "unexpected value type: INT4(1)"},
  };
  for (const auto& [call, partials, error] : cases) {
    EXPECT_THAT(run(Aggregation{.calls = {call}}.final(values({block_of({partials})}))), FailsWith(error));
  }
  const Aggregation distinct{.groups = {col(1)}, .calls = {{"count", col(1), true}}};
  EXPECT_THAT(run(distinct.final(items({DataItem{7, block_of({int4s({1})})}}))), FailsWith("labelled 7"));
  for (const std::string& plan : {distinct.partitioned(series(0, 1), {INT4}, AggSplitKind::Final),
                                  distinct.spilling(series(0, 1), 1, 0, AggSplitKind::Final)}) {
    EXPECT_THAT(run(plan), FailsWith("DISTINCT aggregates are not supported in a partitioned final aggregation"));
  }
}

TEST(Aggregate, AFailureIsNeverPrecededByAggregatesOfPartOfTheInput) {
  const Aggregation query{.groups = {col(1)}, .calls = {{"count"}}};
  const DataItem rows{0, block_of({int4s(Cells<int32_t>(5000, 1))})};
  const std::string failing = items({rows, rows, rows, report_err("the scan broke")});
  std::vector<std::string> plans = every_form(query, failing, {INT4});
  plans.push_back(query.partial(failing));
  // A limit could be satisfied by a row sent too early and end the run successfully. Getting the
  // error instead shows that no such row came out first.
  for (const std::string& plan : plans) EXPECT_THAT(run(limit(plan, i8(0), i8(1))), FailsWith("the scan broke"));

  // Once in a shuffle and once in a worker, while the input is still flowing.
  const std::string divided = op("Divi4", {i4(INT32_MIN), op("Subi4", {col(1), i4(50'000)})});
  for (const Aggregation& faulty : {Aggregation{.groups = {divided}, .calls = {{"count"}}},
                                    Aggregation{.groups = {i4(1)}, .calls = {{"sum", divided}}}}) {
    for (const std::string& plan : every_form(faulty, series(0, 500'000), {INT4})) {
      EXPECT_THAT(run(limit(plan, i8(0), i8(1))), FailsWith("attempt to divide with overflow"));
    }
  }
}

TEST(Aggregate, ACancelEndsEveryFormWithoutRows) {
  const Aggregation query{.groups = {col(1)}, .calls = {{"count"}}};
  for (const std::string& plan : every_form(query, series(0, INT32_MAX, "Modular"), {INT4})) {
    PreparedTask prepared(plan);
    const Receiver<TaskOutput> output = prepared.start();
    // Gives the workers time to start. The input of INT32_MAX rows is far too long to be finished
    // by then, so the cancel meets a running plan.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_THAT(prepared.stop(), IsOk());
    // This is the first message taken from the output, so any rows sent before the cancel would
    // fail the check.
    EXPECT_THAT(output.blocking_recv().value().into_data(), FailsWith("Task cancel"));
  }
}

TEST(Unique, KeepsTheFirstFormOfEachKeyInOrder) {
  const DataBlock first = block_of({texts({"abc", "ABC", null, "", null}), float8s({-0.0, 0.0, 1, 1, 1})});
  const DataBlock second = block_of({texts({"x", "x", "Abc"}), float8s({kNan, kNan, 0.0})});
  const std::string input = values({first, first, second});
  const JsonList keys = {col(1, BINARY), col(2, FLOAT8)};

  // ABC with 0.0 repeats abc with -0.0, and the later Abc repeats it across blocks. Both x rows
  // stay because NaN is not equal to itself here, unlike in a group key above.
  const auto result = run(unique_keys(input, keys, {kCaseless}, uint64_t{1} << 40));
  EXPECT_EQ(rows_of(result), (Rows{"abc|-0", "NULL|1", "|1", "x|nan", "x|nan"}));
  // The second copy of the first block holds only known keys and must yield no block at all, not
  // an empty one.
  EXPECT_EQ(result->size(), 2);
  // Under the unknown collation, texts that differ in case are different keys. The keys are
  // swapped, so column 2 in the filter and in the targets is the text: both follow key order, not
  // input order.
  EXPECT_EQ(rows_of(run(unique_keys(input, {keys[1], keys[0]}, {null, "no such"}, 0, is_not_null(col(2, BINARY)),
                                    json_array({col(2, BINARY)})))),
            (Rows{"abc", "ABC", "", "x", "x", "Abc"}));
  EXPECT_THAT(run(unique_keys(input, {param(0)})), FailsWith("<Internal error> missing param: 0"));
}

}  // namespace
}  // namespace velmora::test
