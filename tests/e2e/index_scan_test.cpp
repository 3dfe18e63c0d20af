/*
 * Index scans are tested through their keys: which ranges the conditions select, and how much of a
 * range is read. Each test writes a table file, starts a node on it, and compares sorted rows over
 * several degrees of parallelism. The first tests take dates and decimals at the limits of what a
 * key can express. The later ones take ranges around the size of a block, and joins that need just
 * one match, where the log shows whether reader threads ran.
 */
#include "support/index_scans.h"
#include "support/matchers.h"
#include "support/nestloops.h"
#include "support/node.h"
#include "support/tables.h"

namespace velmora::test {
namespace {

using enum BTStrategy;
using enum ColumnType;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// The scans give back only the id, so a result names its rows without depending on how x is
// printed.
const ReadFields kId{{"id", INT4}};

/// Conditions on column "x" of one table, in the form of scan keys.
using Conditions = std::vector<std::pair<BTStrategy, JsonList>>;

// Scans index k of the table for the rows that meet all the conditions. A condition with several
// arguments holds if any of them matches. `kind` names the comparator and has to suit the type of
// x.
std::string keyed_scan(const std::string& table, ColumnType type, std::string_view kind, const Conditions& conditions,
                       uint64_t parallelism) {
  JsonList keys;
  for (const auto& [strategy, arguments] : conditions) keys.push_back(scan_key(1, type, strategy, arguments));
  return index_scan({"db", table, "k", {"x"}}, kId,
                    {.scankeys = scan_keys(keys, {comparator(kind)}), .parallelism = parallelism});
}

TEST(IndexScanKeys, DaysThatTheCalendarCannotNameLieBeyondEveryDate) {
  TablesDir tables;
  // The rows include the first and last day that the table's date type supports, so a bound beyond
  // them must select all rows or none.
  tables.add("db", "t", "id int primary key, x date, key k (x)", "0\t1000-01-01\n1\t2000-01-01\n2\t9999-12-31\n");
  Node node({.tables = tables.path()});

  // The first is the day before 1 March 4801 BC, the last the last day before infinity.
  for (const int32_t early : {-2'483'590, -100'000'000, INT32_MIN + 1}) {
    const std::string day = constant<DATE>(early);
    // Without parallelism and with it, the bound has to be handled alike.
    for (const uint64_t parallelism : {0, 2}) {
      EXPECT_EQ(sorted_rows_of(node.client().run(keyed_scan("t", DATE, "Temporal", {{BTLess, {day}}}, parallelism))),
                Rows{})
          << early;
      EXPECT_EQ(sorted_rows_of(node.client().run(keyed_scan("t", DATE, "Temporal", {{BTGreater, {day}}}, parallelism))),
                (Rows{"0", "1", "2"}))
          << early;
    }
  }
  // The mirror image: a day after every row, so less-than selects them all and greater-or-equal
  // none. INT32_MAX itself is left out, as it stands for infinity.
  for (const int32_t late : {100'000'000, INT32_MAX - 1}) {
    const std::string day = constant<DATE>(late);
    EXPECT_EQ(sorted_rows_of(node.client().run(keyed_scan("t", DATE, "Temporal", {{BTLess, {day}}}, 0))),
              (Rows{"0", "1", "2"}))
        << late;
    EXPECT_EQ(sorted_rows_of(node.client().run(keyed_scan("t", DATE, "Temporal", {{BTGreaterEqual, {day}}}, 0))),
              Rows{})
        << late;
  }
}

TEST(IndexScanKeys, DecimalNaNSelectsWhatItSelectsInAFilter) {
  TablesDir tables;
  // The column cannot hold NaN, so NaN occurs only in the conditions. The row with a NULL x
  // belongs to no result.
  tables.add("db", "t", "id int primary key, x decimal(6,2), key k (x)", "0\t-2\n1\t1\n2\t1.5\n3\t9999.99\n4\t\\N\n");
  Node node({.tables = tables.path()});

  // Decimal constants travel as encoded bytes, and NaN has such an encoding too.
  const auto number = [](std::string_view text) { return constant<DECIMAL>(decimal_bytes(text)); };
  const std::string nan = number("NaN");
  const std::string x = col(2, DECIMAL);
  const auto is = [&](std::string_view tag, const std::string& value) { return call(tag, {x, value}); };
  // Each case has the scan keys, the same condition as a filter, and the ids that both must give.
  // NaN equals only itself and lies above every number: "less than NaN" keeps all rows but the
  // NULL, and "greater than NaN" keeps none. In the second case 1.5, NaN and -2 are looked up, NaN
  // finds nothing, and the bound above -2 removes -2, which leaves id 2.
  const std::tuple<Conditions, std::string, Rows> cases[] = {
      {{{BTEqual, {nan, number("1")}}}, or_({is("DecimalEQ", nan), is("DecimalEQ", number("1"))}), {"1"}},
      {{{BTEqual, {number("1.5"), nan, number("-2")}}, {BTGreater, {number("-2")}}},
       and_({or_({is("DecimalEQ", number("1.5")), is("DecimalEQ", nan), is("DecimalEQ", number("-2"))}),
             is("DecimalGT", number("-2"))}),
       {"2"}},
      {{{BTEqual, {nan}}}, is("DecimalEQ", nan), {}},
      {{{BTGreater, {number("1")}}, {BTGreater, {nan}}},
       and_({is("DecimalGT", number("1")), is("DecimalGT", nan)}),
       {}},
      {{{BTLess, {nan}}, {BTLess, {number("1.5")}}},
       and_({is("DecimalLT", nan), is("DecimalLT", number("1.5"))}),
       {"0", "1"}},
      {{{BTLessEqual, {nan}}, {BTGreaterEqual, {number("1")}}},
       and_({is("DecimalLE", nan), is("DecimalGE", number("1"))}),
       {"1", "2", "3"}},
      {{{BTEqual, {nan, number("9999.99")}}, {BTLess, {nan}}},
       and_({or_({is("DecimalEQ", nan), is("DecimalEQ", number("9999.99"))}), is("DecimalLT", nan)}),
       {"3"}},
  };
  const ReadFields fields{{"id", INT4}, {"x", DECIMAL}};
  for (const auto& [conditions, filter, ids] : cases) {
    // The sequential scan serves as the model. It reads x for the filter but gives out only the
    // id.
    const SeqScanOptions filtered{.quals = filter, .targetlist = json_array({col(1)}), .resultattrs = {INT4}};
    EXPECT_EQ(sorted_rows_of(node.client().run(seqscan("db", "t", fields, filtered))), ids) << filter;
    // The index scan must give the same ids from its keys alone, as it has no filter to correct a
    // range that is too wide.
    for (const uint64_t parallelism : {0, 2}) {
      const std::string plan = keyed_scan("t", DECIMAL, "Decimal", conditions, parallelism);
      EXPECT_EQ(sorted_rows_of(node.client().run(plan)), ids) << plan;
    }
  }
}

TEST(IndexScanKeys, RangesOfEverySizeGiveTheirRowsOnceAtAnyParallelism) {
  // Key k has the ids from k * 10000 on: 1, 4095, 4096, 4097 and 9000 of them.
  const int counts[] = {1, 4095, 4096, 4097, 9000};
  std::string rows;
  Rows all, keyed;
  // Key 2, for example, gets the ids 20000 to 24095. The gaps between the keys keep the ids
  // unique.
  for (int key = 0; key < std::ssize(counts); ++key) {
    for (int id = key * 10'000; id < key * 10'000 + counts[key]; ++id) {
      rows += fmt::format("{}\t{}\n", id, key);
      all.push_back(std::to_string(id));
      // Key 2 is left out because the lookups further down do not ask for it.
      if (key != 2) keyed.push_back(std::to_string(id));
    }
  }
  // The rows are compared as text, so the expected ones need the same order, in which "10000"
  // comes before "4".
  std::ranges::sort(all);
  std::ranges::sort(keyed);
  TablesDir tables;
  tables.add("db", "t", "id int primary key, x int, key k (x)", rows);
  Node node({.tables = tables.path()});

  // Ranges that fit in a block are read without reader threads, each of which would report its count.
  const std::string small = scan_keys({scan_key(1, INT4, BTEqual, {i4(1), i4(0)})}, {comparator("Integer")});
  // Keys 1 and 0 have 4095 + 1 = 4096 rows together, which is the most that still counts as small
  // here.
  const std::string lookup = index_scan({"db", "t", "k", {"x"}}, kId, {.scankeys = small, .parallelism = 3});
  // The join has neither clauses nor parameters, so any inner row is a match and each outer row
  // comes out once.
  EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(series(0, 3), lookup, {.type = SEMI_JOIN}))),
            (Rows{"0", "1", "2"}));
  // This must precede the larger scans below, which do start reader threads on the same node.
  EXPECT_THAT(node.log(), Not(HasSubstr(") read tuples: ")));

  const std::string keys =
      scan_keys({scan_key(1, INT4, BTEqual, {i4(4), i4(0), i4(3), i4(7), i4(1)})}, {comparator("Integer")});
  // The keys come out of order, and 7 has no rows. Each row must still appear exactly once,
  // whether one reader or several share the ranges. The scan without keys covers the whole index
  // in the same way.
  for (const uint64_t parallelism : {0, 1, 3}) {
    const std::string whole = index_scan({"db", "t", "k", {"x"}}, kId, {.parallelism = parallelism});
    EXPECT_EQ(sorted_rows_of(node.client().run(whole)), all) << parallelism;
    const std::string lookups =
        index_scan({"db", "t", "k", {"x"}}, kId, {.scankeys = keys, .parallelism = parallelism});
    EXPECT_EQ(sorted_rows_of(node.client().run(lookups)), keyed) << parallelism;
  }
  EXPECT_THAT(node.log(), HasSubstr(") read tuples: "));
}

TEST(IndexScanKeys, SemiAndAntiJoinsStopTheirLookupsAtTheFirstMatch) {
  std::string rows;
  // Half of the rows have x = 0, which makes 5000 even ids, more than fit in one block of 4096.
  for (int id = 0; id < 10'000; ++id) rows += fmt::format("{}\t{}\n", id, id % 2);
  TablesDir tables;
  tables.add("db", "t", "id int primary key, x int, key k (x)", rows);
  Node node({.tables = tables.path()});

  // The even ids, in the order of the index: an outer row meets its match in the first block or in a later one.
  const std::string inner =
      index_scan({"db", "t", "k", {"x"}}, kId, {.scankeys = scan_keys({scan_key(1, INT4, BTEqual, {i4(0)})}, {})});
  // The outer rows are 0 to 2 and 9995 to 10002. Ids 0 and 2 are found at once, but 9996 is the
  // 4999th even id and lies in a later block.
  const std::string outer = append({series(0, 3), series(9'995, 10'003)});
  // The match is decided by this clause and not by the key, so the scan has to be read until the
  // ids are equal. An odd id, or one past the table, reads it to the end.
  const std::string meets = op("EQi4i4", {outer_col(1), col(1)});
  // The two results share out the 11 outer rows: 4 with a match and 7 without.
  const std::pair<JoinType, Rows> cases[] = {
      {SEMI_JOIN, {"0", "2", "9996", "9998"}},
      {ANTI_JOIN, {"1", "10000", "10001", "10002", "9995", "9997", "9999"}},
  };
  for (const auto& [type, expected] : cases) {
    const NestloopOptions join{.type = type, .join_clauses = meets};
    // The second round runs the plan again after lookups were cut short, which must not have left
    // anything behind that changes the result.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(outer, inner, join))), expected) << type;
    }
  }
}

TEST(IndexScanKeys, SemiAndAntiJoinsStopReadingWhateverTheFilterAndTheParallelism) {
  // The filter below fails on the row of id 1000, which no lookup needs: each outer row meets its match among the
  // first 64 rows read, all of which the filter drops but the first few.
  constexpr int kRows = 20'000;
  std::string rows;
  // Only the row of id 1000 has x = -2, which is what makes the filter below fail there.
  for (int id = 0; id < kRows; ++id) rows += fmt::format("{}\t{}\n", id, id == 1000 ? -2 : id);
  TablesDir tables;
  tables.add("db", "t", "id int primary key, x int", rows);
  Node node({.tables = tables.path()});

  // A lookup that reads all of its range in its first block ends there, whether or not its consumer is still there.
  const std::string equal_to_outer = scan_keys({scan_key(1, INT4, BTEqual, {param(0)})}, {comparator("Integer")});
  // A primary key that equals the outer value selects a single row, so the range ends within its
  // first block.
  const std::string lookup = index_scan({"db", "t", "PRIMARY", {"id"}}, kId, {.scankeys = equal_to_outer});
  const NestloopOptions semi_join{.type = SEMI_JOIN, .nest_params = {{0, outer_col(1)}}};
  EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(series(0, 3), lookup, semi_join))), (Rows{"0", "1", "2"}));
  // Had the scan tried to send after the join was done with it, the log would say so. The check
  // comes before the joins that stop within longer ranges.
  EXPECT_THAT(node.log(), Not(HasSubstr("channel closed")));

  const std::string from_outer = scan_keys({scan_key(1, INT4, BTGreaterEqual, {param(0)})}, {comparator("Integer")});
  // x + 1 is -1 for id 1000, and INT32_MIN / -1 overflows. For the other rows the divisor is
  // positive and the quotient at most 0, so the comparison is false and nothing fails.
  const std::string fails_at_1000 = op("GTi4i4", {op("Divi4", {i4(INT32_MIN), op("Plusi4", {col(2), i4(1)})}), i4(0)});
  // Ids below 8 pass, and the rest are dropped unless the division is reached for id 1000.
  const std::string first_ids = or_({op("LTi4i4", {col(1), i4(8)}), fails_at_1000});
  const std::string filtered =
      index_scan({"db", "t", "PRIMARY", {"id"}}, {{"id", INT4}, {"x", INT4}},
                 {.scankeys = from_outer, .quals = first_ids, .targetlist = json_array({col(1)})});
  // So high a parallelism would show at once in the log if reader threads were started for these
  // lookups.
  const std::string threaded =
      index_scan({"db", "t", "PRIMARY", {"id"}}, kId, {.scankeys = from_outer, .parallelism = 256});
  // The range starts at the outer value itself, so its first row is already the match. All five
  // outer rows therefore pass the semi join and none the anti join.
  const std::pair<JoinType, Rows> cases[] = {{SEMI_JOIN, {"0", "1", "2", "3", "4"}}, {ANTI_JOIN, {}}};
  for (const auto& [type, expected] : cases) {
    // Both modes must stop early, with the filtered scan as well as with the parallel one.
    for (const bool batch_mode : {false, true}) {
      const NestloopOptions join{.type = type, .nest_params = {{0, outer_col(1)}}, .batch_mode = batch_mode};
      for (const std::string& inner : {filtered, threaded}) {
        EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(series(0, 5), inner, join))), expected)
            << type << " " << batch_mode;
      }
    }
  }
  // Neither a second block nor the reader threads were ever needed.
  EXPECT_THAT(node.log(), AllOf(Not(HasSubstr("overflow")), Not(HasSubstr(") read tuples: "))));

  // An inner join needs them all: the threads go on from the rows that the task has read and sent.
  const NestloopOptions inner_join{.nest_params = {{0, outer_col(1)}}};
  // The one outer row is 2, so the range runs from 2 to 19999 and has 20000 - 2 = 19998 rows. A
  // row read both by the task and by a thread, or by neither, would change this number.
  EXPECT_EQ(rows_of(node.client().run(nestloop(series(2, 3), threaded, inner_join))).size(), size_t{kRows - 2});
  EXPECT_THAT(node.log(), HasSubstr(") read tuples: "));
}

}  // namespace
}  // namespace velmora::test
