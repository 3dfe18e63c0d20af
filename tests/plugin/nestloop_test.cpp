/*
 * Joins outer rows with an index scan of a stored table and compares the result with a plain model
 * of the join, or with rows written out by hand. A Lookup ties plan and model together: its scan
 * and join options shape the plan, and its predicate tells the model which pairs match. Values
 * travel from an outer row through nest_params into numbered parameters, which the inner scan
 * reads in its keys, filter or target list. Most tests run with batch_mode off and on, so that
 * both ways of joining have to agree.
 */
#include "support/index_scans.h"
#include "support/join_model.h"
#include "support/local_storage.h"
#include "support/matchers.h"
#include "support/nestloops.h"

namespace velmora::test {
namespace {

using enum BTStrategy;
using enum ColumnType;

// Shared by the stored name column and the comparator of its scan key, which have to order names
// alike.
constexpr const char* kCollation = "utf8mb4_general_ci";
// The order fixes the numbers in expressions: col(2) is k and col(5) is cents, and outer_col
// counts alike. A scan key counts the columns of its index instead, so attribute 1 is k in by_key
// but cents in by_cents.
const ReadFields kFields{{"id", INT4},     {"k", INT4},        {"small", INT4},
                         {"name", BINARY}, {"cents", DECIMAL}, {"r", FLOAT8}};
const std::string kIntegers = comparator("Integer");

std::string equals(uint64_t attno, const JsonList& arguments) { return scan_key(attno, INT4, BTEqual, arguments); }

/// 0, or the error `kFailure` where the condition holds.
std::string fails_if(const std::string& condition) {
  // Subtracting from an infinite date fails, while 0 - 0 gives 0. As long as the condition is
  // false, a caller can add the result to a number without changing it.
  return op("SubDate", {case_when(DATE, {condition, constant<DATE>(INT32_MAX), constant<DATE>(0)}), constant<DATE>(0)});
}
constexpr const char* kFailure = "cannot subtract infinite dates";

Rows sorted(Rows rows) {
  std::ranges::sort(rows);
  return rows;
}

/// How an outer row finds its inner rows, in the plan and in the model.
struct Lookup {
  std::string index;
  std::vector<std::string> columns;
  IndexScanOptions scan;
  NestloopOptions join;
  // Has to say the same as the keys, filter and join clauses together, NULLs included, since the
  // model knows nothing else of the lookup.
  std::function<bool(const JoinRow&, const JoinRow&)> matches;
};

const Lookup kByKey{"by_key",
                    {"k", "small"},
                    {.scankeys = scan_keys({equals(1, {param(1)})}, {})},
                    {.nest_params = {{1, outer_col(2)}}},
                    [](auto& o, auto& i) { return sql_equal(o.key, i.key); }};

// The second entry looks for k in the list $1, $1 + 1, 0 and bounds small from above. An outer k
// of 5 reads 0, 5 and 6. An outer k of -1 lists 0 twice, yet the rows found there must come out
// once.
std::vector<Lookup> lookups() {
  return {
      kByKey,
      {"by_key",
       {"k", "small"},
       {.scankeys = scan_keys(
            {equals(1, {param(1), op("Plusi4", {param(1), i4(1)}), i4(0)}), scan_key(2, INT4, BTLessEqual, {param(4)})},
            {kIntegers, kIntegers})},
       {.nest_params = {{1, outer_col(2)}, {4, outer_col(3)}}},
       [](auto& o, auto& i) {
         // A NULL outer key leaves the constant 0 in the list, so inner rows with k = 0 still
         // match. The test of o.key comes first because two empty optionals compare equal and
         // *o.key needs a value.
         const bool is_listed = i.key == 0 || (o.key && (i.key == o.key || i.key == *o.key + 1));
         // An empty optional sorts below every number, so without these tests a NULL inner small
         // would pass the comparison.
         return is_listed && o.small && i.small && i.small <= o.small;
       }},
      {"by_name",
       {"name"},
       {.scankeys = scan_keys({scan_key(1, BINARY, BTEqual, {param(1, BINARY)})}, {comparator("Text", kCollation)})},
       {.nest_params = {{1, outer_col(4, BINARY)}}},
       [](auto& o, auto& i) { return o.name && i.name && strcasecmp(o.name->c_str(), i.name->c_str()) == 0; }},
      {"by_cents",
       {"cents"},
       {.scankeys = scan_keys({scan_key(1, DECIMAL, BTEqual, {param(1, DECIMAL)})}, {}),
        .quals = op("LTi4i4", {col(3), param(2)})},
       {.nest_params = {{1, outer_col(5, DECIMAL)}, {2, outer_col(3)}}},
       [](auto& o, auto& i) { return sql_equal(o.cents, i.cents) && o.small && i.small && i.small < o.small; }},
      // Without keys, and with matches that are rare and late. Parameter 0 is the statement's.
      {"PRIMARY",
       {"id"},
       {},
       {.join_clauses = and_({op("EQi4i4", {outer_col(2), col(2)}), op("GEi4i4", {col(1), param(0)})})},
       [](auto& o, auto& i) { return sql_equal(o.key, i.key) && i.id >= 250; }},
  };
}

class NestloopTest : public testing::Test {
 protected:
  // The rows are first printed the way results are and then rewritten for the loader, so no name
  // may contain a bar or the text NULL.
  void add(const std::string& name, const JoinTable& table) {
    std::string text;
    for (const DataBlock& block : blocks_of(table, 100)) {
      for (std::string row : rows_of(block)) {
        // The search starts over after each replacement and ends because \N does not contain NULL.
        for (size_t at = 0; (at = row.find("NULL")) != std::string::npos;) row.replace(at, 4, "\\N");
        std::ranges::replace(row, '|', '\t');
        text += row + "\n";
      }
    }
    storage_.add(name,
                 fmt::format("id int primary key, k int, small int, name varchar(4) collate {}, cents decimal(9,2),"
                             "r double, key by_key (k, small), key by_name (name), key by_cents (cents)",
                             kCollation),
                 text, kSmallPages);
  }

  static std::string scan(const std::string& table, const Lookup& lookup) {
    return index_scan({"db", table, lookup.index, lookup.columns}, kFields, lookup.scan);
  }

  /// The table n with the ids from 0, and a scan of it.
  std::string numbers(int count, const IndexScanOptions& options = {}) {
    std::string rows;
    for (int id = 0; id < count; ++id) rows += fmt::format("{}\n", id);
    // Each call gets its own table, n0, n1 and so on, so one test can use several.
    const std::string name = fmt::format("n{}", tables_++);
    storage_.add(name, "id int primary key", rows);
    return index_scan({"db", name, "PRIMARY", {"id"}}, {{"id", INT4}}, options);
  }

  /// The column holds no negative zero.
  static JoinTable inner_table(size_t rows) {
    JoinTable table = random_join_table(2, rows, 40);
    // Adding 0.0 turns -0.0 into 0.0 and changes no other number, and transform passes NULL
    // through.
    for (JoinRow& row : table) row.real = row.real.transform([](double real) { return real + 0.0; });
    return table;
  }

  LocalStorage storage_;
  int tables_ = 0;
};

// Runs 3 pairs of sizes with 5 lookups, 4 join types and 3 modes, 180 joins in all. The pairs with
// a 0 leave one side empty.
TEST_F(NestloopTest, EveryJoinTypeInEveryModeEqualsTheModel) {
  struct Mode {
    bool batch_mode;
    uint64_t parallelism;
    uint64_t semianti_batch_size;
  };
  // Fills parameter 0 for the lookup by PRIMARY, so it has to equal the 250 in that lookup's
  // predicate.
  const std::string params = task_params({param_value(Value::of<INT4>(250))});
  for (const auto [outer_rows, inner_rows] : {std::pair{400, 300}, {0, 5}, {5, 0}}) {
    const JoinTable outer = random_join_table(1, outer_rows, 50), inner = inner_table(inner_rows);
    const std::string name = fmt::format("t{}", inner_rows);
    add(name, inner);
    for (const Lookup& lookup : lookups()) {
      for (const JoinType type : {INNER_JOIN, LEFT_JOIN, SEMI_JOIN, ANTI_JOIN}) {
        // The model's side of other_clauses. Outer row 3 must vanish from each join type, even
        // where a left or anti join would return it for want of a match.
        const auto keeps = [](const JoinRow& row, const JoinRow*) { return row.id != 3; };
        const Rows expected = naive_join(outer, inner, {type, lookup.matches, keeps});
        for (const Mode mode : {Mode{false, 4, 1}, {true, 0, 0}, {true, 3, UINT64_MAX}}) {
          NestloopOptions join = lookup.join;
          join.type = type;
          join.other_clauses = op("NEi4i4", {outer_col(1), i4(3)});
          join.batch_mode = mode.batch_mode;
          join.parallelism = mode.parallelism;
          join.semianti_batch_size = mode.semianti_batch_size;
          const std::string plan = nestloop(values(blocks_of(outer, 90)), scan(name, lookup), join);
          const Rows rows = rows_of(run(plan, config(), params));
          ASSERT_EQ(sorted(rows), sorted(expected)) << plan;
          // Parallel batches and batched left joins are not held to the outer order. In the
          // remaining cases the outer ids must ascend.
          if (mode.batch_mode && (mode.parallelism > 1 || type == LEFT_JOIN)) continue;
          EXPECT_TRUE(std::ranges::is_sorted(rows, {}, [](const std::string& row) { return std::stoi(row); })) << plan;
        }
      }
    }
  }
}

// The bounds -15, 0 and 15 cut the keys into four ranges, and the indexes -1, 0, 1, -1 name their
// partitions: -15 and -1 go to partition 0, 0 and 14 to partition 1, -16 and 15 to none. The
// pruning step compares parameter 1, so the choice depends on the outer key.
TEST_F(NestloopTest, JoinsThePartitionsOfAnAppendWithAndWithoutPruning) {
  // Partitions for the keys from -15 and from 0 to 14. The others, and NULL, are pruned from both.
  const std::string prune_state = fmt::format(
      R"({{"other_subplans":[],"multi_prune_state":[[{{"schema":{{"partattrs":1,"strategy":"Range","bound_info":[)"
      R"([[{{{}}}],["VALUE"]],[[{{{}}}],["VALUE"]],[[{{{}}}],["VALUE"]]],"indexes":[-1,0,1,-1],"default_index":-1,)"
      R"("null_index":-1}},"nparts":2,"subplan_map":[0,1],"subpart_map":[],"present_parts":[],"exec_pruning_steps":[)"
      R"({{"STEP":{{"step_id":0,"strategy":"BTEqual","nullkeys":[],"exprs":[{}],"hashers":[],)"
      R"("comparators":[{{"type":"IntegerPartitionKeyComparator"}}]}}}}]}}]]}})",
      constant_fields(Value::of<INT4>(-15), INT4), constant_fields(Value::of<INT4>(0), INT4),
      constant_fields(Value::of<INT4>(15), INT4), param(1));
  const JoinTable outer = random_join_table(1, 300, 50), inner = inner_table(200);
  // An empty optional is less than any number, so it is the lower bound that rejects NULL.
  const auto is_stored = [](const JoinRow& row) { return row.key >= -15 && row.key < 15; };
  JoinTable partitions[2];
  for (const JoinRow& row : inner) {
    // The comparison is the array index: false puts a negative key into the low partition, true
    // the others into the high one.
    if (is_stored(row)) partitions[row.key >= 0].push_back(row);
  }
  add("low", partitions[0]);
  add("high", partitions[1]);

  // The model still gets the inner rows that neither partition holds, so it has to rule them out
  // itself.
  const auto matches = [&](const JoinRow& o, const JoinRow& i) { return is_stored(i) && kByKey.matches(o, i); };
  for (const std::string& pruning : {std::string("null"), prune_state}) {
    const std::string both = task(fmt::format(R"({{"type":"Append","prune_state":{}}})", pruning),
                                  {scan("low", kByKey), scan("high", kByKey)}, kJoinRowTypes);
    for (const JoinType type : {INNER_JOIN, LEFT_JOIN, SEMI_JOIN, ANTI_JOIN}) {
      const NestloopOptions join{
          .type = type, .nest_params = kByKey.join.nest_params, .batch_mode = true, .parallelism = 2};
      // The 300 outer rows make three blocks of 100. The last is replaced by 100 blocks of one
      // row, so the join sees mixed blocks as well as single keys.
      std::vector<DataBlock> blocks = blocks_of(outer, 100);
      // Blocks of one row go to a partition whole or not at all.
      blocks.pop_back();
      std::ranges::copy(blocks_of({outer.begin() + 200, outer.end()}, 1), std::back_inserter(blocks));
      EXPECT_EQ(sorted_rows_of(run(nestloop(values(blocks), both, join))),
                sorted(naive_join(outer, inner, {type, matches})));
    }
  }
}

TEST_F(NestloopTest, TargetListsShapeBothSidesAndTheNullsOfALeftJoin) {
  // Of the ids 0 and 2, returns those not below the outer value, as their distance to it. Outer 0
  // gets 0 and 2, outer 1 gets 2 - 1 = 1, outer 2 gets 0 and outer 3 gets nothing.
  const std::string inner = numbers(3, {.scankeys = scan_keys({scan_key(1, INT4, BTGreaterEqual, {param(0)})}, {}),
                                        .quals = op("NEi4i4", {col(1), i4(1)}),
                                        .targetlist = json_array({text("x"), op("Subi4", {col(1), param(0)})}),
                                        .resultattrs = {BINARY, INT4}});
  const std::string no_columns = numbers(3, {.targetlist = "[]"});
  for (const bool batch_mode : {false, true}) {
    // For outer 3 even the constant x has to be NULL, because it is a column of the inner row that
    // is absent.
    const NestloopOptions join{.type = LEFT_JOIN,
                               .target_list = json_array({col(2), col(1, BINARY), outer_col(1)}),
                               .nest_params = {{0, outer_col(1)}},
                               .batch_mode = batch_mode};
    EXPECT_EQ(rows_of(run(nestloop(series(0, 4), inner, join))),
              (Rows{"0|x|0", "2|x|0", "1|x|1", "0|x|2", "NULL|NULL|3"}));
    EXPECT_EQ(rows_of(run(nestloop(series(0, 4), no_columns, {.type = SEMI_JOIN, .batch_mode = batch_mode}))), Rows{});
  }
}

TEST_F(NestloopTest, ABatchFailsOnlyWhereRowAfterRowWould) {
  // Is 2 for each id but 3, where evaluating it fails. A scan with this filter finds id 2 and
  // fails if it reads on.
  const std::string two = op("Plusi4", {i4(2), fails_if(op("EQi4i4", {col(1), i4(3)}))});
  const std::string inner = numbers(9, {.quals = op("EQi4i4", {col(1), two})});
  const auto semi_join = [&](uint64_t size) {
    return run(nestloop(series(0, 2), inner, {.type = SEMI_JOIN, .batch_mode = true, .semianti_batch_size = size}));
  };
  // A batch size of 1 lets the scan stop at its first match, id 2. With 4 it looks for further
  // matches and reaches id 3.
  EXPECT_EQ(rows_of(semi_join(1)), (Rows{"0", "1"}));
  EXPECT_THAT(semi_join(4), FailsWith(kFailure));

  // A NULL bound spares the outer row its second key.
  const JsonList keys{scan_key(1, INT4, BTGreater, {param(0)}), equals(1, {fails_if(param(1, BOOL))})};
  const std::string guarded = numbers(9, {.scankeys = scan_keys(keys, {kIntegers})});
  const auto join = [&](const Cells<int32_t>& bounds) {
    return run(nestloop(values({block_of({int4s(bounds), bools({true, false})})}), guarded,
                        {.nest_params = {{0, outer_col(1)}, {1, outer_col(2, BOOL)}}, .batch_mode = true}));
  };
  // The flag of the first row would make its second key fail, but no id is greater than NULL, so
  // that key is not evaluated. The second row asks for id > -1 and id = 0.
  EXPECT_EQ(rows_of(join({null, -1})), Rows{"-1|false|0"});
  EXPECT_THAT(join({-1, -1}), FailsWith(kFailure));
}

TEST_F(NestloopTest, FailuresEndTheJoinAndLeaveItUsable) {
  const std::string inner = numbers(3);
  const DataBlock block = block_of({int4s({1})});
  for (const bool batch_mode : {false, true}) {
    const auto fails_with = [&](const std::string& outer, NestloopOptions join, const std::string& text) {
      join.batch_mode = batch_mode;
      join.parallelism = 4;
      EXPECT_THAT(run(nestloop(outer, inner, join)), FailsWith(text));
    };
    fails_with(items({DataItem{0, block}, report_err("bad outer")}), {}, "bad outer");
    fails_with(series(0, 9), {.type = 4}, "assertion failed: self.join_type == ");
    fails_with(series(0, 9), {.nest_params = {{0, outer_col(1, INT8)}}}, "create constant for value INT4(0)");
    // An error in the expression of a parameter arrives as a panic, without its own text.
    fails_with(series(0, 9), {.nest_params = {{0, fails_if(boolean(true))}}}, "<Panic>");

    // The left side is 0 unless the outer value equals parameter 0, so each outer row matches
    // inner id 0. With 6 the second row of a block fails. With 7 none does, and the same prepared
    // task returns 40 x 2 = 80 rows.
    const std::string condition = op("EQi4i4", {fails_if(op("EQi4i4", {outer_col(1), param(0)})), col(1)});
    const PreparedTask prepared(nestloop(values(std::vector(40, block_of({int4s({5, 6})}))), inner,
                                         {.join_clauses = condition, .batch_mode = batch_mode, .parallelism = 4}));
    EXPECT_THAT(prepared.execute(task_params({param_value(Value::of<INT4>(6))})), FailsWith(kFailure));
    EXPECT_EQ(rows_of(prepared.execute(task_params({param_value(Value::of<INT4>(7))}), 1)).size(), 80);
  }
}

TEST_F(NestloopTest, ACancelOrALostConsumerEndsAnEndlessJoin) {
  const std::string inner = numbers(10'000);
  for (const bool batch_mode : {false, true}) {
    const PreparedTask prepared(nestloop(series(0, INT32_MAX), inner, {.batch_mode = batch_mode, .parallelism = 4}));
    // The receiver is a temporary that goes away after one item, so this run has lost its consumer
    // before the next one starts.
    EXPECT_THAT(prepared.start().blocking_recv().value().into_data(), IsOk());
    const Receiver<TaskOutput> output = prepared.start();
    EXPECT_THAT(output.blocking_recv().value().into_data(), IsOk());
    prepared.session().cancel();
    EXPECT_THAT(collect(output), FailsWith("Task cancel"));
  }
}

TEST_F(NestloopTest, TheInnerTasksShareOneRecordAndHaveRoomForTheirParameters) {
  std::string inner = numbers(100, {.scankeys = scan_keys({equals(1, {param(2)})}, {})});
  inner.replace(inner.find(R"("paramset":[])"), 13, R"("paramset":[2])");
  // Reads the number after the first colon, so the id has to be the first field of the plan's
  // JSON.
  const uint64_t inner_id = std::stoull(inner.substr(inner.find(':') + 1));
  PlanConfig settings = config();
  settings.instrument = true;
  for (const bool batch_mode : {false, true}) {
    PreparedTask prepared(nestloop(values(std::vector(9, block_of({int4s({5, 6})}))), inner,
                                   {.nest_params = {{2, outer_col(1)}}, .batch_mode = batch_mode, .parallelism = 4}),
                          settings);
    EXPECT_EQ(rows_of(prepared.execute()).size(), 18);
    EXPECT_THAT(prepared.stop(), IsOk());
    const Instrumentation record = prepared.session().instruments().at(inner_id);
    EXPECT_EQ(record.ntuples, 18);
    // The scan starts once for each of the 9 blocks in batch mode, and otherwise once for each of
    // the 9 x 2 outer rows. The row count above is the same, as each outer row finds one id.
    EXPECT_EQ(record.nloops, batch_mode ? 9 : 18);
  }
}

}  // namespace
}  // namespace velmora::test
