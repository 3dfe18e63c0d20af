/*
 * Compares sorted output with a simple model, then probes single cases: merge partitions, prefix
 * ties, plans that do not add up, spill errors and cancellation. The model gives each row a list
 * of small integers, its places, whose lexicographic order is the order wanted, so real values are
 * not compared a second time here. A Sample draws its keys and rows from the ladders, keeps the
 * places beside the table, and checks a result through the serial number in its last column. The
 * generators have fixed seeds.
 */
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

#include "plan/sort/merge.h"
#include "runtime/spawn.h"
#include "support/file_size_limit.h"
#include "support/matchers.h"
#include "support/process.h"
#include "support/sorts.h"
#include "typ/collation.h"

namespace velmora::test {
namespace {

using enum ColumnType;

/// A key column's possible values in ascending order. Values of one rank are equal.
struct Ladder {
  Column values;
  // One rank for each row of `values`; both must have the same length, since one random index is
  // used for both.
  std::vector<int> ranks;
  std::optional<std::string> collation;
};

std::vector<Ladder> ladders() {
  // Texts built on this stem differ only from their 21st character on, so a short prefix leaves
  // them tied and the full values must decide.
  const std::string stem(20, 'k');
  const auto long_text = [&](const char* tail) { return stem + tail; };
  const std::array tails = {long_text("a"), long_text("A"), long_text("b"), long_text("B ")};
  const auto in_order = [](Column values) {
    std::vector<int> ranks(values.len());
    std::iota(ranks.begin(), ranks.end(), 0);
    return Ladder{std::move(values), std::move(ranks), {}};
  };
  // In nanoseconds. 29 days and one kDay make 30 days, which rank the same as one month, and 30
  // days and 1 ns rank just above.
  constexpr int64_t kDay = 86'400'000'000'000;
  // Both zeros share a rank, and NaN of either sign ranks above infinity. Under utf8mb4_general_ci
  // a text compares as if padded with spaces, so "a" equals "A " and "a\t" comes before both, a
  // tab being less than a space. Under utf8mb4_0900_ai_ci the trailing space counts, so "a "
  // follows "a".
  return {
      in_order(bools({false, true})),
      in_order(int2s({INT16_MIN, -1, 0, 255, 256, INT16_MAX})),
      in_order(int4s({INT32_MIN, -70000, 0, 1, INT32_MAX})),
      in_order(int8s({INT64_MIN, -1, 0, int64_t{1} << 40, INT64_MAX})),
      in_order(dates({INT32_MIN, -1, 0, 9000})),
      in_order(times({-3'600'000'000, -1, 0, 90'000'000'000})),
      in_order(timestamps({INT64_MIN, -5, 5})),
      in_order(timestamptzs({-5, 0, INT64_MAX})),
      {float4s({-INFINITY, -1.5F, -0.0F, 0.0F, 1e-40F, INFINITY, NAN, -NAN}), {0, 1, 2, 2, 3, 4, 5, 5}, {}},
      {float8s({-1e300, -1e-300, 0.0, -0.0, 2.5, INFINITY, NAN}), {0, 1, 2, 2, 3, 4, 5}, {}},
      in_order(decimals({"-20000", "-1.00000000000000000002", "-1.00000000000000000001", "-1", "0", "0.0001", "1",
                         "1.00000000000000000001", "1.0001", "10000", "NaN"})),
      in_order(scaled_decimals(2, {INT64_MIN, -100000000000000001, -100000000000000000, -1, 0, 99, 100, INT64_MAX})),
      {intervals({MonthDayNano{INT32_MIN, 0, 0}, MonthDayNano{0, 0, -1}, MonthDayNano{0, 0, 1}, MonthDayNano{1, 0, 0},
                  MonthDayNano{0, 29, kDay}, MonthDayNano{0, 30, 1}, MonthDayNano{INT32_MAX, 0, 0}}),
       {0, 1, 2, 3, 3, 4, 5},
       {}},
      {texts({"", std::string_view("\0", 1), "B", "a", tails[1], tails[0], "\xFF"}), {0, 1, 2, 3, 4, 5, 6}, "unknown"},
      {texts({"a\t", "a", "A ", "á", tails[0], tails[1], tails[2], tails[3]}),
       {0, 1, 1, 1, 2, 2, 3, 3},
       "utf8mb4_general_ci"},
      {texts({"a", "Á", "a ", tails[0], tails[1], tails[2], tails[3]}), {0, 0, 1, 2, 2, 3, 4}, "utf8mb4_0900_ai_ci"},
  };
}

/// Random rows of one to three keys and a serial number, and for each row what it must sort as.
struct Sample {
  Sample(std::mt19937& random, size_t rows) : places(rows) {
    static const std::vector<Ladder> all = ladders();
    std::vector<Column> columns;
    for (size_t count = 1 + random() % 3; columns.size() < count;) {
      const Ladder& ladder = all[random() % all.size()];
      const bool is_descending = random() % 2 == 0;
      SortItem& key = keys.emplace_back(
          (is_descending ? descending : ascending)(columns.size(), ladder.values.atttype(), ladder.collation));
      key.nullfirst = random() % 2 == 0;

      std::vector<uint32_t> picks(rows);
      for (size_t row = 0; row < rows; ++row) {
        picks[row] = random() % 9 == 0 ? kNullRow : random() % ladder.ranks.size();
        // Ranks run from 0 to 10 at most, so 99 and -99 lie beyond them at either end. A
        // descending key negates the rank, 3 becoming -3, but the place of a null is not negated:
        // `nullfirst` alone decides its end, whatever the direction.
        places[row].push_back(picks[row] == kNullRow ? (key.nullfirst ? -99 : 99)
                                                     : ladder.ranks[picks[row]] * (is_descending ? -1 : 1));
      }
      columns.push_back(ladder.values.permute_or_null(picks));
    }
    MutableBuffer<int32_t> serials(rows);
    std::iota(serials.begin(), serials.end(), 0);
    columns.emplace_back(INT4, Array(serials.freeze()));
    table = block_of(std::move(columns));
    // Blocks have 0 to 2999 rows. An empty one leaves `first` where it is, so the next draw
    // continues from the same row.
    for (size_t first = 0; first < rows; first += blocks.back().num_rows()) {
      blocks.push_back(table.slice(first, std::min<size_t>(rows - first, random() % 3000)));
    }
  }

  /// The first `count` rows of the result are the right ones, each once and with its own values.
  void expect_sorted(const std::vector<DataBlock>& result, size_t count) const {
    const DataBlock sorted = DataBlock::concatenate(result).slice(0, count);
    const auto serials = sorted.columns().back().as_primitive<int32_t>().values();
    std::vector<std::vector<int>> expected = places;
    std::ranges::sort(expected);
    // Places are compared rather than serials because rows that tie on all keys may come in any
    // order.
    for (size_t row = 0; row < count; ++row) ASSERT_EQ(places[serials[row]], expected[row]) << "row " << row;
    EXPECT_EQ(std::set(serials.begin(), serials.end()).size(), count);
    // Fetching the rows again from the unsorted table by serial shows whether the cells of
    // different rows got mixed.
    EXPECT_TRUE(rows_of(sorted) == rows_of(table.permute(std::vector<uint32_t>(serials.begin(), serials.end()))));
  }

  std::vector<SortItem> keys;
  std::vector<std::vector<int>> places;
  DataBlock table;
  std::vector<DataBlock> blocks;
};

size_t row_count(const std::vector<DataBlock>& blocks) { return DataBlock::concatenate(blocks).num_rows(); }

TEST(Sort, EveryKeyTypeSortsAsTheModelOnBothRoads) {
  std::mt19937 random(1);
  for (int round = 0; round < 60; ++round) {
    const Sample sample(random, 1 + random() % (round % 10 == 0 ? 50'000 : 6000));
    const size_t rows = sample.places.size();
    // Even rounds keep the bound at 20 or less; odd rounds may go up to ten past the row count,
    // where all rows must come back.
    const size_t bound = 1 + random() % (round % 2 == 0 ? 20 : rows + 10);
    const std::string input = values(sample.blocks);
    SCOPED_TRACE(json::to_string(sample.keys));

    const PreparedTask parallel(merge_sort(input, sort_by(sample.keys), 0), config(1 + round % 5));
    const auto all = unwrap(parallel.execute());
    ASSERT_EQ(row_count(all), rows);
    sample.expect_sorted(all, rows);
    // Only the leading rows are checked, as this plan is not required to stop exactly at the
    // bound. The plan below is, so its row count is asserted.
    sample.expect_sorted(unwrap(parallel.execute(kNoParams, bound)), std::min(bound, rows));

    const auto top = unwrap(PreparedTask(merge_sort(input, sort_by(sample.keys), 1 << 30)).execute(kNoParams, bound));
    ASSERT_EQ(row_count(top), std::min(bound, rows));
    sample.expect_sorted(top, std::min(bound, rows));
  }
}

TEST(Sort, ManyRunsMergeOverSeveralLocalPhases) {
  std::mt19937 random(2);
  Sample sample(random, 45'000);
  // A last key that is all padding makes the entries so long that each block or two is a run.
  Sort sort = sort_by(sample.keys);
  sort.adjusted_input.emplace();
  for (uint64_t column = 0; column < sample.table.num_columns(); ++column) {
    sort.adjusted_input->push_back(parse_expr(col(column + 1, sample.table.meta()[column])));
  }
  // Taken before the padding is appended, so that the result keeps the table's own columns and
  // `expect_sorted` still finds the serials in the last one.
  const std::string originals = json::to_string(sort.adjusted_input);
  sort.adjusted_input->push_back(parse_expr(text("")));
  sort.sort_columns.push_back(ascending(sample.table.num_columns(), BINARY));
  // Both sizes grow together, since a plan whose entry_size does not match its keys is refused.
  // 45,000 rows then need over 225 MB of entries.
  sort.entry_size += sort.sort_columns.back().prefix_size = 5000;

  const PreparedTask prepared(merge_sort(values(sample.blocks), sort, 0, originals), config(1));
  sample.expect_sorted(unwrap(prepared.execute()), 45'000);
  sample.expect_sorted(unwrap(prepared.execute(kNoParams, 700)), 700);
}

TEST(Sort, PartitionsNeverEndBeforeTheyStartAmongLongTies) {
  const SortOrder order(std::make_shared<Sort>(sort_by({ascending(0, INT4)})));
  const Session session("test");
  const MergeState merge{order, UINT64_MAX, session};
  BlockMgr blocks;
  const auto store = [&](const Cells<int32_t>& keys) {
    SBlocks run;
    unwrap(blocks.add(order.build_radix_sorting_data(block_of({int4s(keys)})), run));
    return run;
  };
  Cells<int32_t> ones(41337, 1);
  ones.insert(ones.end(), 2, 2);
  const SBlocks left = store(ones);
  const SBlocks right = store({0, 1, 2, 2});

  std::vector<std::pair<uint64_t, uint64_t>> ends;
  for (const MergePartition& part : unwrap(merge.get_partitions(left, right, 20480))) {
    ends.emplace_back(part[0].end, part[1].end);
  }
  // Each partition but the last takes 20480 rows of the merged order. The first holds 0 and 1 from
  // the right and 20478 ones from the left. The second takes 20480 more ones from the left and
  // nothing from the right, where it starts and ends at 2. The last has the other 381 and 2 rows.
  EXPECT_EQ(ends, (decltype(ends){{20478, 2}, {40958, 2}, {41339, 4}}));
}

TEST(Sort, WithoutVariantColumnsTiesOnThePrefixGoToTheNextKey) {
  Sort sort = sort_by({ascending(0, BINARY), ascending(1, INT4)});
  const std::string input = values({block_of({texts({"same prefix a", "same prefix b"}), int4s({2, 1})})});
  EXPECT_EQ(rows_of(run(merge_sort(input, sort))).front(), "same prefix a|2");
  // With the variant columns gone, the two texts tie on their prefix and the INT4 key puts 1
  // before 2.
  sort.variant_columns.clear();
  EXPECT_EQ(rows_of(run(merge_sort(input, sort))).front(), "same prefix b|1");
  EXPECT_EQ(rows_of(PreparedTask(merge_sort(input, sort, 0)).execute(kNoParams, 0)), Rows{});
  // The series has one column and the sort names two, but with no rows the missing column is never
  // looked up.
  EXPECT_EQ(rows_of(run(merge_sort(series(0, 0), sort))), Rows{});
}

TEST(Sort, APlanThatDoesNotAddUpFailsItsTask) {
  const auto with_size = [](SortItem item, uint64_t size) {
    item.prefix_size = size;
    return sort_by({item});
  };
  Sort short_entry = sort_by({ascending(0, INT4)});
  short_entry.entry_size = 4;
  const std::pair<Sort, std::string> cases[] = {
      {short_entry, "entry_size is 4"},
      {with_size(ascending(0, INT4), 4), "is 5, not 4"},
      {with_size(ascending(0, DECIMAL), 7), "assertion failed: item.prefix_size >= 8"},
      {with_size(ascending(0, BINARY), 0), "prefix_size >= 1"},
      {with_size(ascending(0, BINARY), UINT64_MAX), "a sort entry holds at most"},
      {sort_by({ascending(1, INT4)}), "index out of bounds"},
      {sort_by({ascending(0, DATE)}), "is given a column of type INT4"},
  };
  for (const auto& [sort, text] : cases) EXPECT_THAT(run(merge_sort(series(0, 9), sort)), FailsWith(text));
  EXPECT_THAT(json::from_string<Plan>(R"({"type":"LocalSort","part_id":0,"state":{}})"),
              FailsWith("This is a dummy deserializer"));
}

TEST(Sort, SpillFailuresAndStopEndItWithAnErrorAndLeaveNothingOpen) {
  const TempDir directory;
  const auto plan = [](int32_t rows) {
    return merge_sort(series(0, rows, "RandomInteger"), sort_by({ascending(0, INT4)}));
  };
  ASSERT_TRUE(set_engine_datadir(directory.path().c_str()));
  std::ofstream(directory.path() / "victim") << "intact";
  // The links take up names a spill file might use. A sort that opened one of them for writing
  // would change "victim", whose six bytes are checked after the run.
  for (int number = 0; number < 3; ++number) {
    std::filesystem::create_symlink("victim", directory.path() / fmt::format("{}.sort", number));
  }
  const size_t descriptors = open_descriptors(::getpid());
  EXPECT_THAT(run(plan(10)), IsOk());
  EXPECT_EQ(std::filesystem::file_size(directory.path() / "victim"), 6);

  {
    PreparedTask prepared(plan(200'000));
    const Receiver<TaskOutput> output = prepared.start();
    // Waiting for the first output makes sure that the cancel strikes a sort that is already
    // sending rows.
    ASSERT_THAT(output.blocking_recv().value().into_data(), IsOk());
    prepared.session().cancel();
    EXPECT_THAT(collect(output), FailsWith("Task cancel"));
  }

  const auto overflowed = [&] {
    // The limit lasts only until the lambda returns, so it does not affect later steps.
    const FileSizeLimit nearly_full(100'000);
    return run(plan(INT32_MAX));
  }();
  EXPECT_THAT(overflowed, FailsWith("File too large"));

  std::filesystem::remove_all(directory.path());
  EXPECT_THAT(run(plan(10)), FailsWith("No such file or directory"));
  // Background work may close its files a little after the task has ended, so the count is polled
  // until it is back at its starting value.
  EXPECT_TRUE(eventually([&] { return open_descriptors(::getpid()) == descriptors; }));
  set_engine_datadir("/tmp");
}

TEST(Sort, ACancelledMergeStopsBeforeItsNextBlock) {
  const SortOrder order(std::make_shared<Sort>(sort_by({ascending(0, INT4)})));
  Session session("test");
  BlockMgr blocks;
  SBlocks run;
  unwrap(blocks.add(order.build_radix_sorting_data(block_of({int4s({1})})), run));
  session.cancel();
  // The temporary MergeState lives until the end of the full expression, so it outlasts the task
  // that `spawn_and_wait` waits for.
  EXPECT_THAT(spawn_and_wait(MergeState{order, UINT64_MAX, session}.merge_partition({{&run, 0, 1}}, blocks)),
              FailsWith("Task cancel"));
}

}  // namespace
}  // namespace velmora::test
