// Aggregation: the cost per row of sums and of keys, how partial workers scale, and the spilling node's peak memory as
// its groups grow tenfold.

#include <benchmark/benchmark.h>

#include <random>

#include "plan/aggregate/hash_accumulator.h"
#include "support/aggregations.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using enum ColumnType;

// One block is 4,096 rows. The item counts below multiply by it, so the reported rates are input
// rows per second, not blocks.
constexpr int64_t kBlockRows = 4096;

/// An INT8, a DECIMAL, two one-letter flags, and a key that counts up every four rows.
std::vector<DataBlock> line_items(int64_t count) {
  // The fixed seed makes the rows depend on `count` alone, so benchmarks that ask for the same
  // count aggregate equal data.
  std::mt19937_64 random(1);
  std::vector<DataBlock> blocks;
  for (int64_t block = 0; block < count; ++block) {
    Cells<int64_t> amounts;
    Cells<int64_t> keys;
    Cells<std::string_view> flags[2];
    for (int64_t row = 0; row < kBlockRows; ++row) {
      amounts.emplace_back(random() % 10'000'000);
      // The numbering goes on across blocks: block 1 starts at 4096 / 4 = 1024, and as 4096
      // divides by 4, no key spans two blocks. 200 blocks thus hold 204,800 groups.
      keys.emplace_back((block * kBlockRows + row) / 4);
      for (auto& flag : flags) flag.emplace_back(random() % 2 == 0 ? "A" : "N");
    }
    blocks.push_back(
        block_of({int8s(amounts), scaled_decimals(2, amounts), texts(flags[0]), texts(flags[1]), int8s(keys)}));
  }
  return blocks;
}

const AggCall kDecimalSum{"sum", col(2, DECIMAL)};
const AggCall kDecimalAvg{"avg", col(2, DECIMAL)};
// Two flags of two values each make at most four groups, so the table stays tiny and the cost is
// that of the keys and the eight aggregates.
const Aggregation kReport{
    .groups = {col(3, BINARY), col(4, BINARY)},
    .collations = {"utf8mb4_general_ci", "utf8mb4_general_ci"},
    .calls = {kDecimalSum, kDecimalSum, kDecimalSum, kDecimalSum, kDecimalAvg, kDecimalAvg, kDecimalAvg, {"count"}}};

void one_table(benchmark::State& state, const Aggregation& query) {
  const std::vector<DataBlock> blocks = line_items(200);
  const auto description = unwrap(json::from_string<AggState>(query.state(AggSplitKind::Simple)));
  for (auto _ : state) {
    // Each iteration needs a new table, since groups left from the last one would spare it the
    // cost of inserting them.
    Accumulator table(description);
    for (const DataBlock& block : blocks) unwrap(table.put(block));
    for (AccumulatorIterator batches = table.iter(); batches.next();) continue;
  }
  state.SetItemsProcessed(state.iterations() * std::ssize(blocks) * kBlockRows);
}
BENCHMARK_CAPTURE(one_table, sum_int8, {.calls = {{"sum", col(1, INT8)}}});
BENCHMARK_CAPTURE(one_table, sum_decimal, {.calls = {kDecimalSum}});
BENCHMARK_CAPTURE(one_table, two_text_keys_eight_aggregates, kReport);
BENCHMARK_CAPTURE(one_table, many_groups, {.groups = {col(5, INT8)}, .calls = {kDecimalSum}});

void partial_workers(benchmark::State& state) {
  const std::vector<DataBlock> some = line_items(50);
  std::vector<DataBlock> blocks;
  for (int i = 0; i < 200; ++i) blocks.insert(blocks.end(), some.begin(), some.end());
  // The plan is prepared before the loop, so only its execution over 200 * 50 blocks, or
  // 40,960,000 rows, is timed.
  const PreparedTask prepared(kReport.two_stage(values(blocks)), config(state.range(0)));
  for (auto _ : state) unwrap(prepared.execute());
  state.SetItemsProcessed(state.iterations() * std::ssize(blocks) * kBlockRows);
}
BENCHMARK(partial_workers)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void spilling(benchmark::State& state) {
  Node node({.log_level = "error"});
  const auto groups = static_cast<int32_t>(state.range(0));
  // The condition rejects every group, so that returning millions of result rows adds nothing to
  // the time.
  const Aggregation query{.groups = {col(1)}, .calls = {{"count"}}, .having = boolean(false)};
  const std::string plan = query.spilling(series(0, groups), 1, 4 << 20);
  for (auto _ : state) unwrap(node.client().run(plan, config(8)));
  state.SetItemsProcessed(state.iterations() * groups);
  // `VmHWM` is the peak over the whole life of the process, which is why each run starts a node of
  // its own.
  state.counters["peak_MiB"] = static_cast<double>(process_status(node.process().pid(), "VmHWM")) / 1024;
}
BENCHMARK(spilling)->Arg(3'000'000)->Arg(30'000'000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::test
