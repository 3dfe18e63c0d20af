/*
 * Runs index scans over tables made in local storage and compares the rows with a model filter or
 * with literal ids. The random test builds scan keys both as JSON for the plan and as `Key`
 * objects that judge each entry by SQL rules, so the two can be set side by side. The other tests
 * cover composite keys, conversion between types, error texts, snapshots and cancellation. The
 * fixture holds the storage and a counter for table names.
 */
#include <random>

#include "support/index_scans.h"
#include "support/local_storage.h"
#include "support/matchers.h"
#include "typ/temporal/timestamp.h"

namespace velmora::test {
namespace {

using enum BTStrategy;
using enum ColumnType;

const ReadFields kId{{"id", INT4}};
const std::string kIntegers = comparator("Integer");

class IndexScanTest : public testing::Test {
 protected:
  /// The index "k" over the column "x" of a new table, whose rows have ids from 0.
  IndexInfo indexed(const std::string& sql_type, const Rows& cells) {
    std::string rows;
    for (size_t id = 0; id < cells.size(); ++id) rows += fmt::format("{}\t{}\n", id, cells[id]);
    // Names count up from t0 within one test, and some tests rely on "t0" being their first table.
    const std::string name = fmt::format("t{}", tables_++);
    storage_.add(name, fmt::format("id int primary key, x {}, key k (x)", sql_type), rows);
    return {"db", name, "k", {"x"}};
  }

  LocalStorage storage_;
  int tables_ = 0;
};

using Cell = std::optional<int64_t>;
using Entry = std::array<Cell, 3>;

/// A scan key over integers, with its meaning in SQL.
struct Key {
  bool holds(const Entry& entry) const {
    if (strategy == BTEqual) {
      // The values are alternatives for a single column. A null cell matches only a key whose one
      // value is null; in a longer list a null matches nothing.
      const Cell& cell = entry[attnos[0] - 1];
      return (cell || values.size() == 1) && std::ranges::count(values, cell) != 0;
    }
    for (size_t member = 0; member < attnos.size(); ++member) {
      const Cell& cell = entry[attnos[member] - 1];
      if (!cell || !values[member]) return false;
      // The first member that differs decides, so (1, null) is less than (2, 5) although its
      // second member is null. A null counts only when all members before it are equal, and then
      // the key does not hold.
      if (cell != values[member]) return (cell < values[member]) == (strategy < BTEqual);
    }
    return strategy == BTLessEqual || strategy == BTGreaterEqual;
  }

  std::string json() const {
    JsonList arguments;
    for (const Cell& value : values) {
      // The key type is INT2, but equality values and the first value of a row are passed as INT8
      // and have to be converted. Later members come from `small`, whose numbers fit in 16 bits.
      const bool is_converted = strategy == BTEqual || arguments.empty();
      arguments.push_back(!value ? null_of(INT2) : is_converted ? i8(*value) : i2(static_cast<int16_t>(*value)));
    }
    return row_key(attnos, std::vector(attnos.size(), INT2), strategy, arguments);
  }

  std::vector<uint64_t> attnos;
  BTStrategy strategy;
  // For BTEqual a list of alternatives of any length; otherwise one value for each of `attnos`.
  std::vector<Cell> values;
};

Key random_key(uint64_t attno, std::mt19937& random) {
  const auto small = [&] { return random() % 12 == 0 ? Cell() : Cell(int64_t(random() % 7) - 1); };
  // 65537 and -65535 lie outside smallint and both become 1 when cut to 16 bits, so a conversion
  // that wraps would wrongly match rows that hold 1.
  const auto any = [&] { return random() % 10 == 0 ? Cell(random() % 2 == 0 ? 65537 : -65535) : small(); };
  Key key{{attno}, random() % 3 == 0 ? BTEqual : static_cast<BTStrategy>(random() % 5), {any()}};
  if (key.strategy == BTEqual) {
    while (random() % 3 != 0) key.values.push_back(any());
    return key;
  }
  for (uint64_t member = attno + 1; member <= 3; ++member) {
    if (random() % 4 != 0) continue;
    key.attnos.push_back(member);
    key.values.push_back(small());
  }
  return key;
}

/// Whether the ranges alone must give the answer, with nothing left for "quals" to check.
bool are_all_used(const std::vector<Key>& keys) {
  return std::ranges::all_of(keys, [&](const Key& key) {
    const auto is_equality_before = [&](uint64_t attno) {
      return attno >= key.attnos[0] || std::ranges::any_of(keys, [&](const Key& other) {
               return other.attnos[0] == attno && other.strategy == BTEqual;
             });
    };
    // A key narrows the ranges fully only if it has one column and every index column before it
    // has an equality key. With a = 1 and b > 2 this holds; with a > 1 and b = 2 it fails, because
    // the matching b values are scattered over the range of a.
    return key.attnos.size() == 1 && is_equality_before(1) && is_equality_before(2);
  });
}

TEST_F(IndexScanTest, RandomKeysSelectWhatAFilterSelects) {
  std::mt19937 random(5);
  std::vector<Entry> entries(600);
  std::string rows;
  for (size_t id = 0; id < entries.size(); ++id) {
    rows += std::to_string(id);
    for (size_t column = 0; column < 3; ++column) {
      if (column == 1 || random() % 6 != 0) entries[id][column] = random() % 5;
      rows += entries[id][column] ? fmt::format("\t{}", *entries[id][column]) : "\t\\N";
    }
    rows += '\n';
  }
  storage_.add("t", "id int primary key, a smallint, b smallint not null, c smallint, key k (a, b, c)", rows,
               kSmallPages);

  for (int round = 0; round < 2000; ++round) {
    std::vector<Key> keys;
    JsonList keys_json;
    for (uint64_t attno = 1; attno <= 3; ++attno) {
      // Rounds take turns at using the first one, two or three index columns, with none to three
      // keys on each.
      for (int count = std::array{0, 1, 1, 1, 2, 3}[random() % 6]; count > 0 && attno <= round % 3 + 1U; --count) {
        keys_json.push_back(keys.emplace_back(random_key(attno, random)).json());
      }
    }
    const IndexScanOptions options{.scankeys = scan_keys(keys_json, {kIntegers, kIntegers, kIntegers}),
                                   .index_only = round % 2 == 0,
                                   .parallelism = round % 5 == 0 ? 1U : 0U};
    const auto passes = [&](int id) {
      return std::ranges::all_of(keys, [&](auto& k) { return k.holds(entries[id]); });
    };
    // Multisets, so that a row returned twice by overlapping ranges shows up as a difference.
    std::multiset<int> expected, found;
    for (int id = 0; id < std::ssize(entries); ++id) {
      if (passes(id)) expected.insert(id);
    }
    const bool is_exact = are_all_used(keys);
    for (const std::string& id : rows_of(run(index_scan({"db", "t", "k", {"a", "b", "c"}}, kId, options)))) {
      // Where the ranges must be exact, a surplus row is kept and fails the comparison. Elsewhere
      // the ranges may select too much, so surplus rows are dropped here, but a row that is
      // missing still fails.
      if (is_exact || passes(std::stoi(id))) found.insert(std::stoi(id));
    }
    ASSERT_EQ(found, expected) << options.scankeys;
  }
}

TEST_F(IndexScanTest, CompositeKeysNarrowTheRangesAndFixTheirOrder) {
  storage_.add("t", "a int, b int, primary key (a, b)", "1\t1\n1\t2\n1\t3\n2\t1\n2\t2\n2\t3\n");
  const auto row = [](BTStrategy strategy, int a, int b) {
    return row_key({1, 2}, {INT4, INT4}, strategy, {i4(a), i4(b)});
  };
  // Row order is compared too. For a in (2, 1) and b in (3, 1) the values are taken in ascending
  // order with a changing fastest, hence 1|1, 2|1, 1|3, 2|3. In the last case b is compared with a
  // column instead of a constant, which cannot narrow the range, so all rows with a = 2 come back.
  const std::pair<JsonList, Rows> cases[] = {
      {{row(BTGreater, 1, 2), row(BTLessEqual, 2, 1)}, {"1|3", "2|1"}},
      {{row(BTGreaterEqual, 2, 3), scan_key(1, INT4, BTGreaterEqual, {i4(2)})}, {"2|3"}},
      {{row(BTLess, 2, 3), scan_key(1, INT4, BTLess, {i4(2)})}, {"1|1", "1|2", "1|3"}},
      {{scan_key(1, INT4, BTEqual, {i4(2), i4(1)}), scan_key(2, INT4, BTEqual, {i4(3), i4(1)})},
       {"1|1", "2|1", "1|3", "2|3"}},
      {{scan_key(1, INT4, BTGreater, {i4(1)}), scan_key(2, INT4, BTEqual, {col(1)})}, {"2|1", "2|2", "2|3"}},
  };
  for (const auto& [keys, rows] : cases) {
    const IndexScanOptions options{.scankeys = scan_keys(keys, {kIntegers, kIntegers})};
    EXPECT_EQ(rows_of(run(index_scan({"db", "t", "PRIMARY", {"a", "b"}}, {{"a", INT4}, {"b", INT4}}, options))), rows);
  }
}

TEST_F(IndexScanTest, KeysOfEveryKindAndValuesOfAnotherType) {
  struct Indexed {
    IndexInfo index;
    ColumnType type;
    std::string comparator;
  };
  const Indexed days{indexed("date", {"1999-12-31", "2000-01-01", "2000-01-02", "\\N"}), DATE, comparator("Temporal")};
  const Indexed moments{indexed("datetime", {"2000-01-01 00:00:00", "2000-01-01 12:00:00"}), TIMESTAMP,
                        comparator("Temporal")};
  const Indexed floats{indexed("float", {"0.1", "0.7", "1"}), FLOAT4, comparator("Float")};
  const Indexed prices{indexed("decimal(6,2)", {"-2", "-1.5", "10"}), DECIMAL, comparator("Decimal")};
  const Indexed names{indexed("varchar(9) collate utf8mb4_general_ci", {"a", "A", "b", "\\N"}), BINARY,
                      comparator("Text", "utf8mb4_general_ci")};
  // Counted from 2000-01-01 00:00, so hours(-12) is noon on 1999-12-31.
  const auto hours = [](int64_t count) { return constant<TIMESTAMP>(count * kMicrosPerDay / 24); };
  const auto decimal = [](std::string_view number) { return constant<DECIMAL>(decimal_bytes(number)); };

  // A bound between two stored values must be moved the right way: a date below hours(12) still
  // includes 2000-01-01, though the comparison is strict. Equality with hours(12) matches no date
  // at all. Values that are equal in the column's type, such as 1 given as FLOAT8 and FLOAT4, or
  // "a" and "A" under the collation, return their rows once. A constant null finds the null row,
  // but a parameter that is null finds nothing.
  const std::tuple<const Indexed&, std::vector<std::pair<BTStrategy, JsonList>>, Rows> cases[] = {
      {days, {{BTLess, {hours(12)}}}, {"0", "1"}},
      {days, {{BTGreaterEqual, {hours(-12)}}, {BTLess, {hours(48)}}}, {"1", "2"}},
      {days, {{BTEqual, {hours(12), hours(24), constant<DATE>(-1)}}}, {"0", "2"}},
      {days, {{BTLess, {constant<TIMESTAMP>(INT64_MAX)}}}, {"0", "1", "2"}},
      {days, {{BTLess, {constant<TIMESTAMP>(INT64_MIN)}}}, {}},
      {moments, {{BTGreater, {constant<DATE>(0)}}, {BTGreater, {hours(-1)}}}, {"1"}},
      // As a float, 0.1 is rounded up and 0.7 down.
      {floats, {{BTGreater, {f8(0.1)}}, {BTLess, {f8(0.7)}}}, {"0", "1"}},
      {floats, {{BTGreaterEqual, {f8(0.7)}}, {BTLess, {f8(1e300)}}}, {"2"}},
      {floats, {{BTLessEqual, {f8(0.1)}}}, {}},
      {floats, {{BTEqual, {f8(1), f8(0.1), f4(0.7F), f4(1)}}}, {"1", "2"}},
      {prices, {{BTEqual, {decimal("10"), decimal("-1.5"), decimal("-2")}}, {BTGreater, {decimal("-2")}}}, {"1", "2"}},
      {names, {{BTEqual, {text("b"), text("a"), text("A")}}}, {"0", "1", "2"}},
      {names, {{BTEqual, {text("a")}}, {BTEqual, {text("A")}}}, {"0", "1"}},
      {names, {{BTEqual, {null_of(BINARY)}}}, {"3"}},
      {names, {{BTEqual, {param(0, BINARY)}}}, {}},
  };
  const std::string params = task_params({param_value(null, BINARY)});
  for (const auto& [column, conditions, ids] : cases) {
    JsonList keys;
    for (const auto& [strategy, arguments] : conditions) keys.push_back(scan_key(1, column.type, strategy, arguments));
    for (const uint64_t parallelism : {0, 1}) {
      const IndexScanOptions options{.scankeys = scan_keys(keys, {column.comparator}), .parallelism = parallelism};
      const std::string plan = index_scan(column.index, kId, options);
      EXPECT_EQ(sorted_rows_of(run(plan, config(), params)), ids) << plan;
    }
  }
}

TEST_F(IndexScanTest, ReportsWhatGoesWrong) {
  const IndexInfo index = indexed("int", {"1"});
  EXPECT_THAT(run(index_scan({"db", "t0", "k", {"x", "id"}}, kId)),
              FailsWith(R"(IndexInfo { schema: "db", table: "t0", name: "k", columns: ["x", "id"] })"
                        "' s definetion is inconsistent with storage"));

  const std::string above_0 = scan_key(1, INT4, BTGreater, {i4(0)});
  // Comparators come into play when two keys on one column have to be weighed against each other,
  // so these cases give `above_0` twice. A single key works with an empty comparator list, as
  // other tests here show.
  const std::pair<std::string, std::string> cases[] = {
      {scan_keys({row_key({1, 2}, {INT4, INT4}, BTEqual, {i4(1), i4(2)})}, {}),
       "index scankey not support BTEqual strategy of multi columns [IndexScanKey { attnos: [1, 2], typs: [INT4, "
       "INT4], "
       "strategy: BTEqual, arguments: ["},
      {scan_keys({scan_key(1, INT4, BTLess, {f8(1)})}, {}), "not implemented: convert FLOAT8(1.0) to integer"},
      {scan_keys({scan_key(1, DATE, BTEqual, {i4(1)})}, {}), "create constant for value INT4(1)"},
      {scan_keys({scan_key(1, INT4, BTEqual, {})}, {}), "index out of bounds"},
      {scan_keys({row_key({1, 2}, {INT4}, BTLess, {i4(1), i4(2)})}, {}), "index out of bounds"},
      {scan_keys({above_0, above_0}, {}), "index out of bounds"},
      {scan_keys({above_0, above_0}, {comparator("Float")}), "Unexpected arguments for FloatComparator: Some(INT4(0))"},
      {scan_keys({above_0, above_0}, {comparator("Text", "none")}), "Invalid collation none"},
      {scan_keys({above_0, above_0}, {comparator("Text", "binary")}), "should be slice, but got type INT4 and INT4"},
      {scan_keys({above_0, above_0}, {comparator("Decimal")}), "for DecimalComparator: INT4(0) and INT4(0) "},
  };
  for (const auto& [keys, message] : cases) {
    EXPECT_THAT(run(index_scan(index, kId, {.scankeys = keys})), FailsWith(message));
  }
}

TEST_F(IndexScanTest, KeepsItsSnapshotWhileTheParametersChange) {
  for (const uint64_t parallelism : {0, 4}) {
    const IndexInfo index = indexed("int", Rows(10'000, "7"));
    const PreparedTask prepared(index_scan(index, kId,
                                           {.scankeys = scan_keys({scan_key(1, INT4, BTEqual, {param(0)})}, {}),
                                            .parallelism = parallelism,
                                            .quals = op("GEi4i4", {col(1), i4(9'999)}),
                                            .targetlist = json_array({col(1), param(0)})}));
    const auto with = [&](int x) { return prepared.execute(task_params({param_value(Value::of<INT4>(x))})); };
    const auto blocks = with(7);
    EXPECT_EQ(rows_of(blocks), Rows{"9999|7"});
    // All 10,000 rows match the key and the quals keep one. Blocks emptied by the quals are not
    // sent, so one block comes out.
    EXPECT_EQ(blocks->size(), 1);
    host::Connection writer;
    writer.insert("db/" + index.table, {"20000", "8"});
    writer.commit();
    // The row with 8 was committed after the plan was prepared, so its snapshot does not show it,
    // although the new parameter value is used.
    EXPECT_EQ(rows_of(with(8)), Rows{});
    EXPECT_EQ(rows_of(with(7)), Rows{"9999|7"});
  }
}

TEST_F(IndexScanTest, KeepsItsSnapshotWhenTheConsumerLeavesEarly) {
  PlanConfig settings = config();
  settings.channel_size = 1;
  const PreparedTask prepared(index_scan(indexed("int", Rows(20'000, "7")), kId), settings);
  // The receiver is a temporary and goes away at the end of this statement, after one block. With
  // a channel of size 1 the scan still has rows to send at that point. The next execution must
  // nevertheless see the old 20,000 rows and not the one added below.
  EXPECT_THAT(prepared.start().blocking_recv().value().into_data(), IsOk());
  host::Connection writer;
  writer.insert("db/t0", {"20000", "8"});
  writer.commit();
  EXPECT_EQ(rows_of(prepared.execute()).size(), 20'000);
}

TEST_F(IndexScanTest, ABillionRangesTakeNoMemoryAndStopOnACancel) {
  storage_.add("t", "id int, b int, c int, primary key (id, b, c)", "0\t0\t0\n");
  JsonList values, keys;
  for (int value = 0; value < 1000; ++value) values.push_back(i4(value));
  // Three lists of 1000 values make 1,000,000,000 combinations, too many to write out in advance,
  // so ranges have to be formed as the scan goes.
  for (const uint64_t attno : {1, 2, 3}) keys.push_back(scan_key(attno, INT4, BTEqual, values));
  for (const uint64_t parallelism : {0, 1}) {
    const PreparedTask prepared(
        index_scan({"db", "t", "PRIMARY", {"id", "b", "c"}}, kId,
                   {.scankeys = scan_keys(keys, {kIntegers, kIntegers, kIntegers}), .parallelism = parallelism}));
    const Receiver<TaskOutput> output = prepared.start();
    // The table's only row matches the first combination, so a block arrives while nearly all
    // ranges are still ahead and the cancel has work to stop.
    EXPECT_THAT(output.blocking_recv().value().into_data(), IsOk());
    prepared.session().cancel();
    EXPECT_THAT(collect(output), FailsWith("Task cancel"));
  }
}

}  // namespace
}  // namespace velmora::test
