/*
 * Checks which sub-plans partition pruning keeps, and how an append node runs them. Table writes a
 * pruning state as JSON and also works out in plain C++ which partition takes a key. The
 * randomized test compares the two: prune reads the JSON and returns the kept sub-plans, which
 * must include the partition of each matching key in a small grid. Fixed cases then cover hashing,
 * nulls, comparators and nested partition levels. The append tests run real plans, with pruning by
 * parameter, broken models, and a child that fails midway.
 */
#include <random>

#include "plan/prune/model.h"
#include "scalar/scalar_state.h"
#include "support/matchers.h"
#include "support/plans.h"

namespace velmora::test {
namespace {

using enum BTStrategy;
using enum ColumnType;
using Key = std::vector<int32_t>;
using Subplans = std::set<uint64_t>;

constexpr const char* kIntegerComparator = R"({"type":"IntegerPartitionKeyComparator"})";

// Builds one comparison step. The two hashers and two comparators are supplied whatever the number
// of values, so the same text serves tables of one and of two columns.
std::string step(BTStrategy strategy, const JsonList& values, const std::string& comparator = kIntegerComparator,
                 const std::string& nullkeys = "[]") {
  const JsonList hashers(2, R"({"type":"IntegerPartitionKeyHasher"})");
  return fmt::format(
      R"({{"STEP":{{"step_id":0,"strategy":{},"nullkeys":{},"exprs":{},"comparators":{},"hashers":{}}}}})",
      json::to_string(strategy), nullkeys, json_array(values), json_array({comparator, comparator}),
      json_array(hashers));
}

// Both kinds of step carry step_id 0, so the sources refer to positions in the list of steps:
// "[0,1]" means the first two.
std::string combine(bool is_union, const std::string& sources) {
  return fmt::format(R"({{"COMBINE":{{"step_id":0,"union":{},"source_stepids":{}}}}})", is_union, sources);
}

/// A partitioned table of integers whose partition x is scanned by sub-plan x. The extremes stand for no bound.
struct Table {
  static constexpr int kPartitions = 32;

  std::string state(const JsonList& steps) const {
    JsonList bound_info;
    for (const Key& bound : bounds) {
      JsonList datums, kinds;
      for (const int32_t value : bound) {
        datums.push_back("{" + constant_fields(Value::of<INT4>(value), INT4) + "}");
        // A datum is written for an unbounded column too; its kind is what marks it as having no
        // limit.
        kinds.emplace_back(value == INT32_MIN ? R"("MINVALUE")" : value == INT32_MAX ? R"("MAXVALUE")" : R"("VALUE")");
      }
      bound_info.push_back(json_array({json_array(datums), json_array(kinds)}));
    }
    // The identity map makes partition and sub-plan numbers equal, so the result of prune can be
    // compared directly with partition_of.
    std::vector<int> subplans(kPartitions);
    std::iota(subplans.begin(), subplans.end(), 0);
    return fmt::format(
        R"({{"other_subplans":[],"multi_prune_state":[[{{"schema":{{"partattrs":{},"strategy":"{}","bound_info":{},)"
        R"("indexes":{},"default_index":{},"null_index":{}}},"nparts":0,"subplan_map":{},"subpart_map":[],)"
        R"("present_parts":[],"exec_pruning_steps":{}}}]]}})",
        columns, strategy, json_array(bound_info), json::to_string(indexes), default_index, null_index,
        json::to_string(subplans), json_array(steps));
  }

  /// Negative if no partition takes the key.
  int partition_of(const Key& key) const {
    // Counts the bounds that are not greater than the key. With bounds 10, 20, 30 and indexes -1,
    // 0, 1, -1, key 12 gives 1 and so partition 0, while key 20 gives 2 and so partition 1: a
    // bound belongs to the range above it. The extreme integers sort correctly as missing bounds
    // without special treatment.
    const auto above = std::ranges::upper_bound(bounds, key) - bounds.begin();
    int partition = -1;
    if (strategy == "Range") partition = indexes[above];
    // A list partition takes only keys equal to a bound, so the bound just below or at the key
    // must match exactly.
    if (strategy == "List" && above > 0 && bounds[above - 1] == key) partition = indexes[above - 1];
    return partition >= 0 ? partition : default_index;
  }

  std::string strategy;
  size_t columns = 1;
  // Must be ascending, because partition_of searches it by bisection.
  std::vector<Key> bounds;
  // Has one entry per bound for "List" and one more for "Range", which also needs an entry below
  // the first bound. A negative entry is a gap that falls to the default partition.
  std::vector<int32_t> indexes;
  int32_t default_index = -1;
  int32_t null_index = -1;
};

Result<Subplans> prune(const std::string& state) {
  register_scalar_nodes();
  const auto model = TRY(json::from_string<GlobalPartitionPruneState>(state));
  // No row or parameters are supplied, so the steps given to this helper can use constants only.
  return model.find_matching_subplans(ScalarExecState(SlotDummy{}));
}

Table random_table(std::mt19937& random) {
  const auto below = [&](int limit) { return static_cast<int32_t>(random() % limit); };
  // Partition 31 as the default cannot collide with another one, since at most seven bounds are
  // drawn and they number their partitions from 0 to 6.
  Table table{.strategy = below(3) == 0 ? "List" : "Range", .default_index = below(2) == 0 ? 31 : -1};
  const bool is_range = table.strategy == "Range";
  table.columns = is_range ? 1 + below(2) : 1;
  std::set<Key> bounds;
  for (int count = below(8); count > 0; --count) {
    // Bounds are even numbers from 0 to 8, while the conditions use values from -1 to 9. Values
    // therefore fall on bounds, between them and outside them. The set drops repeated bounds and
    // sorts the rest.
    Key bound{2 * below(5)};
    if (table.columns == 2) bound.push_back(std::array{INT32_MIN, 2, 4, INT32_MAX}[below(4)]);
    bounds.insert(bound);
  }
  table.bounds.assign(bounds.begin(), bounds.end());
  for (size_t offset = 0; offset < bounds.size() + (is_range ? 1 : 0); ++offset) {
    // The ranges below the first and above the last bound have no partition, and about a quarter
    // of the others are left out as well.
    const bool is_gap = is_range && (offset == 0 || offset == bounds.size() || below(4) == 0);
    table.indexes.push_back(is_gap ? -1 : static_cast<int32_t>(offset));
  }
  return table;
}

struct Condition {
  // Takes the key by copy in order to cut it to the columns the condition covers. With values {3},
  // the key {3, 9} is shortened to {3} and counts as equal.
  bool holds(Key key) const {
    key.resize(values.size());
    // The strategy is used as an index, so the entries must stay in the enumerator order: less,
    // less or equal, equal, greater or equal, greater. Vectors compare column by column, as
    // composite keys do.
    return std::array{(key < values), key <= values, key == values, key >= values, (key > values)}[int(strategy)];
  }

  std::string as_step() const {
    JsonList expressions;
    // The constants are INT8 while the bounds are INT4, so the comparator has to work across
    // integer widths.
    for (const int32_t value : values) expressions.push_back(i8(value));
    return step(strategy, expressions);
  }

  BTStrategy strategy;
  Key values;  // for the first columns of the key
};

TEST(Pruning, KeepsEveryPartitionWithAMatchingRowAndNoOtherForAnEquality) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const Table table = random_table(random);
    const auto random_condition = [&] {
      Key values(1 + random() % table.columns);
      for (int32_t& value : values) value = static_cast<int32_t>(random() % 11) - 1;
      return Condition{static_cast<BTStrategy>(random() % 5), values};
    };
    const Condition first = random_condition();
    // The rounds take turns: a condition intersected with itself, the union of two conditions, and
    // the intersection of two. Only the first kind is simple enough for the check of surplus
    // partitions below.
    const Condition second = round % 3 == 0 ? first : random_condition();
    const bool is_union = round % 3 == 1;
    const std::string state = table.state({first.as_step(), second.as_step(), combine(is_union, "[0,1]")});

    Subplans needed;
    // Walks a grid of keys from -2 to 11 in both columns, which reaches beyond all finite bounds
    // and condition values. For one column the second number is cut off and the keys repeat, which
    // does no harm in a set.
    for (int32_t cell = 0; cell < 14 * 14; ++cell) {
      Key key{cell / 14 - 2, cell % 14 - 2};
      key.resize(table.columns);
      const bool matches = is_union ? first.holds(key) || second.holds(key) : first.holds(key) && second.holds(key);
      if (matches && table.partition_of(key) >= 0) needed.insert(table.partition_of(key));
    }
    const Subplans kept = unwrap(prune(state));
    // Dropping a needed partition would lose rows, so this must hold for every round. Keeping one
    // too many only costs time and is judged separately.
    ASSERT_THAT(kept, testing::IsSupersetOf(needed)) << state;
    if (round % 3 == 0 && first.values.size() == table.columns && first.strategy != BTGreater) {
      // Pruning cannot know that no integer lies between 3 and 4, nor that the default has no matching key.
      Subplans surplus;
      std::ranges::set_difference(kept, needed, std::inserter(surplus, surplus.end()));
      // For inequalities an unneeded default is tolerated; for an equality it is not. Without a
      // default, the index -1 converts to a huge number that is not in the set, and nothing is
      // erased.
      if (first.strategy != BTEqual) surplus.erase(table.default_index);
      if (table.columns == 1 || first.strategy == BTEqual) ASSERT_EQ(surplus, Subplans{}) << state;
    }
  }
}

TEST(Pruning, HashesAsTheComputeNodeDoes) {
  const auto hasher =
      unwrap(json::from_string<std::shared_ptr<const PartitionKeyHasher>>(R"({"type":"IntegerPartitionKeyHasher"})"));
  // The last two values have the same low 32 bits, all zero, but different hashes, so the upper
  // half takes part. The negative one shares its hash with INT4 zero.
  const std::pair<Value, uint64_t> hashes[] = {{Value::of<INT4>(0), 0xc2e34bda39f0f0cd},
                                               {Value::of<INT2>(-1), 0xba5fc748095606c2},
                                               {Value::of<INT8>(4294967296), 0x52d621058124e6d5},
                                               {Value::of<INT8>(-4294967296), 0xc2e34bda39f0f0cd}};
  for (const auto& [value, hash] : hashes) EXPECT_EQ(unwrap(hasher->hash(value)), hash);

  Table table{.strategy = "Hash", .indexes = {0, 1, 2, 3}};
  for (const auto& [value, partition] : {std::pair{0, 0U}, {2, 2U}, {3, 1U}, {7, 3U}}) {
    EXPECT_EQ(unwrap(prune(table.state({step(BTEqual, {i4(value)})}))), Subplans{partition});
  }
  table.columns = 2;
  // One of the two hash keys is unknown here, so no hash can be formed and all four partitions
  // stay. Marking a key as null in the next line completes the pair and leaves one.
  EXPECT_EQ(unwrap(prune(table.state({step(BTEqual, {i4(3)})}))).size(), 4);
  EXPECT_EQ(unwrap(prune(table.state({step(BTEqual, {i4(3)}, kIntegerComparator, "[0]")}))), Subplans{1});
}

TEST(Pruning, NullKeysAndOtherKeyTypes) {
  const Table list{.strategy = "List", .bounds = {{1}, {5}}, .indexes = {0, 1}, .default_index = 2, .null_index = 1};
  // A null key goes to null_index. Comparing with a null constant, as in the next check, matches
  // nothing, while a combination of no steps keeps the default too.
  EXPECT_EQ(unwrap(prune(list.state({step(BTEqual, {}, kIntegerComparator, "[0]")}))), Subplans{1});
  EXPECT_EQ(unwrap(prune(list.state({step(BTLess, {null_of(INT4)})}))), Subplans{});
  EXPECT_EQ(unwrap(prune(list.state({combine(false, "[]")}))), (Subplans{0, 1, 2}));

  const auto compare = [](const std::string& fields, const Value& left, const Value& right) {
    return unwrap(json::from_string<std::shared_ptr<const PartitionKeyComparator>>("{" + fields + "}"))
        ->cmp(left, right);
  };
  const std::string text_under = R"("type":"TextPartitionkeyComparator","collation":)";
  const Value a = Value::of<BINARY>("a");
  // Widened to double, 0.1F is slightly more than 0.1. The two would look equal if the comparison
  // were done in single precision.
  EXPECT_TRUE(*compare(R"("type":"FloatPartitionKeyComparator")", Value::of<FLOAT4>(0.1F), Value::of<FLOAT8>(0.1)) > 0);
  EXPECT_TRUE(*compare(text_under + R"("utf8mb4_general_ci")", a, Value::of<BINARY>("A ")) == 0);
  EXPECT_THAT(compare(text_under + R"("none")", a, a), FailsWith("Invalid collation none"));
}

TEST(Append, StartsTheChildrenThatEachExecutionsParametersSelect) {
  const Table range{.strategy = "Range", .bounds = {{10}, {20}, {30}}, .indexes = {-1, 0, 1, -1}, .default_index = 9};
  const PreparedTask prepared(append({series(10, 12), series(20, 22)}, range.state({step(BTLessEqual, {param(0)})})));
  const auto rows_up_to = [&](int32_t key) {
    return sorted_rows_of(prepared.execute(task_params({param_value(Value::of<INT4>(key))})));
  };
  // Pruning picks whole children and filters no rows. A limit of 19 starts the first child alone;
  // 20 also starts the second, whose row 21 appears although it exceeds the limit.
  EXPECT_EQ(rows_up_to(19), (Rows{"10", "11"}));
  EXPECT_EQ(rows_up_to(5), Rows{});
  EXPECT_EQ(rows_up_to(20), (Rows{"10", "11", "20", "21"}));
}

TEST(Append, FollowsSubPartitionsAndRefusesModelsThatLeadNowhere) {
  // Writes the levels as arrays, with the fields in the order that Table::state names them.
  // Neither level has a schema or steps, so the listed present parts are followed as they are:
  // first the sub-plan map, then, where that is null, the map to a lower level.
  const auto levels = [](const std::string& first_below, const std::string& second_below) {
    return fmt::format(R"({{"other_subplans":[2],"multi_prune_state":[[[null,2,[null],[{}],[0],[]],)"
                       R"([null,2,[null,1],[{}],[1,0],[]]]]}})",
                       first_below, second_below);
  };
  const std::vector children = {series(0, 1), series(1, 2), series(2, 3)};
  // The top level leads to level 1, which selects child 1 and a part that leads nowhere. Child 2
  // comes from other_subplans, and child 0 is not started.
  EXPECT_EQ(sorted_rows_of(run(append(children, levels("1", "null")))), (Rows{"1", "2"}));

  // In turn: a lower level that points back to the top, a level that does not exist, hash
  // partitioning without partitions, a combination that uses its own result, and a list over two
  // columns.
  const std::pair<std::string, std::string> cases[] = {
      {levels("1", "0"), "internal error: entered unreachable code"},
      {levels("2", "null"), "index out of bounds"},
      {Table{.strategy = "Hash"}.state({step(BTEqual, {i4(1)})}), "divisor of zero"},
      {Table{.strategy = "Range"}.state({combine(true, "[0]")}), "index out of bounds"},
      {Table{.strategy = "List", .columns = 2}.state({step(BTEqual, {})}),
       "List partition strategy with more than one"},
  };
  for (const auto& [state, text] : cases) EXPECT_THAT(run(append(children, state)), FailsWith(text)) << state;
  EXPECT_THAT(run(append({})), FailsWith("<Panic>"));
}

TEST(Append, ProjectsOnlyOrdinaryBlocksAndCarriesOnAfterAChildsError) {
  const DataBlock block = block_of({int4s({1})});
  const PreparedTask prepared(
      append({items({DataItem{7, block}, report_err("bad"), DataItem{0, block}})}, "null", json_array({text("x")})));
  const Receiver<TaskOutput> output = prepared.start();
  const auto next = [&] { return output.blocking_recv().value().into_data(); };
  const DataItem labelled = unwrap(next());
  // The labelled block keeps its own row, while the ordinary one after the error comes out as "x".
  // With a single child the order of the three messages is fixed.
  EXPECT_EQ(labelled.value, 7);
  EXPECT_EQ(rows_of(labelled.block), Rows{"1"});
  EXPECT_THAT(next(), FailsWith("bad"));
  EXPECT_EQ(rows_of(unwrap(next()).block), Rows{"x"});
}

}  // namespace
}  // namespace velmora::test
