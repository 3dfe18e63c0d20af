// The inner index scans of a nested loop in normal mode, one execution per outer row.
//
// The ratios to watch, each within one run:
// - lookup/256 against lookup/0: a lookup that "parallelism" asks to read with reader threads costs about what it costs
//   in the task;
// - semi_join/40000 against semi_join/10: a semi join whose first inner block matches, with many more inner blocks left
//   unread, costs about what it costs when every inner row fits in that block;
// - from_outer/256 against from_outer/0: a semi join whose inner range, from the outer row on, does not fit in a
//   block, with and without reader threads;
// - filtered/100000 against filtered/410: the same with a filter that keeps only the first inner rows, over a range
//   that fits in a block or not;
// - each of these in batch mode against normal mode (the second argument, 1 and 0). A scan with reader threads has no
//   batch mode, so from_outer/256/1 runs in normal mode.

#include <benchmark/benchmark.h>

#include "support/index_scans.h"
#include "support/local_storage.h"
#include "support/nestloops.h"

namespace velmora::test {
namespace {

using enum ColumnType;

constexpr int kOrders = 300;
constexpr int kLinesPerOrder = 4;
constexpr int kOuterRows = 400;

std::string numbered_rows(int count, int columns) {
  std::string text;
  for (int row = 0; row < count; ++row) {
    text += std::to_string(row / kLinesPerOrder);
    for (int column = 1; column < columns; ++column) text += fmt::format("\t{}", row);
    text += '\n';
  }
  return text;
}

struct Tables {
  Tables() {
    LocalHost::add("line", "ord int, no int, primary key (ord, no)", numbered_rows(kOrders * kLinesPerOrder, 2));
    for (const int rows : {10, kOuterRows + 10, 40'000, 100'000, 300'000}) {
      LocalHost::add(fmt::format("rows{}", rows), "k int, id int primary key", numbered_rows(rows, 2));
    }
  }

  LocalStorage storage;
};

const Tables& tables() {
  static const auto& instance = *new Tables;
  return instance;
}

void run_join(benchmark::State& state, const std::string& plan) {
  const PreparedTask prepared(plan);
  for (auto _ : state) {
    const auto blocks = unwrap(prepared.execute());
    benchmark::DoNotOptimize(blocks);
  }
  state.SetItemsProcessed(state.iterations() * kOrders);
}

/// The orders that have lines, each looked up by its key with the given "parallelism".
void lookup(benchmark::State& state) {
  tables();
  const std::string lines = index_scan({"db", "line", "PRIMARY", {"ord", "no"}}, {{"no", INT4}},
                                       {.scankeys = scan_keys({scan_key(1, INT4, BTStrategy::BTEqual, {param(0)})}, {}),
                                        .parallelism = static_cast<uint64_t>(state.range(0))});
  run_join(state, nestloop(series(0, kOrders), lines, {.type = SEMI_JOIN, .nest_params = {{0, outer_col(1)}}}));
}
BENCHMARK(lookup)->Arg(0)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

/// Each outer row meets the first inner row of a table with that many rows.
void semi_join(benchmark::State& state) {
  tables();
  const std::string inner =
      index_scan({"db", fmt::format("rows{}", state.range(0)), "PRIMARY", {"id"}}, {{"id", INT4}});
  run_join(state, nestloop(series(0, kOrders), inner, {.type = SEMI_JOIN}));
}
BENCHMARK(semi_join)->Arg(10)->Arg(40'000)->UseRealTime()->Unit(benchmark::kMillisecond);

void run_outer_rows(benchmark::State& state, const std::string& inner) {
  const NestloopOptions join{.type = SEMI_JOIN, .nest_params = {{0, outer_col(1)}}, .batch_mode = state.range(1) != 0};
  const PreparedTask prepared(nestloop(series(0, kOuterRows), inner, join));
  for (auto _ : state) {
    const auto blocks = unwrap(prepared.execute());
    benchmark::DoNotOptimize(blocks);
  }
  state.SetItemsProcessed(state.iterations() * kOuterRows);
}

std::string from_outer_keys() {
  return scan_keys({scan_key(1, INT4, BTStrategy::BTGreaterEqual, {param(0)})}, {comparator("Integer")});
}

/// Each outer row looks up the 300,000 rows from its own id on, with the given "parallelism".
void from_outer(benchmark::State& state) {
  tables();
  run_outer_rows(state,
                 index_scan({"db", "rows300000", "PRIMARY", {"id"}}, {{"id", INT4}},
                            {.scankeys = from_outer_keys(), .parallelism = static_cast<uint64_t>(state.range(0))}));
}
BENCHMARK(from_outer)->ArgsProduct({{0, 256}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);

/// Each outer row looks up the rows from its own id on, of a table with that many, and keeps those below 10.
void filtered(benchmark::State& state) {
  tables();
  const std::string first_ids = op("LTi4i4", {col(1), i4(kOuterRows + 10)});
  run_outer_rows(state, index_scan({"db", fmt::format("rows{}", state.range(0)), "PRIMARY", {"id"}}, {{"id", INT4}},
                                   {.scankeys = from_outer_keys(), .quals = first_ids}));
}
BENCHMARK(filtered)->ArgsProduct({{kOuterRows + 10, 100'000}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::test
