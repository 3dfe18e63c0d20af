// The inner index scans of a nested loop in normal mode, one execution per outer row.
//
// The ratios to watch, each within one run:
// - lookup/256 against lookup/0: a lookup that "parallelism" asks to read with reader threads costs about what it costs
//   in the task;
// - semi_join/40000 against semi_join/10: a semi join whose first inner block matches, with many more inner blocks left
//   unread, costs about what it costs when every inner row fits in that block.

#include <benchmark/benchmark.h>

#include "support/index_scans.h"
#include "support/local_storage.h"
#include "support/nestloops.h"

namespace velmora::test {
namespace {

using enum ColumnType;

constexpr int kOrders = 300;
constexpr int kLinesPerOrder = 4;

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
    for (const int rows : {10, 40'000}) {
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

}  // namespace
}  // namespace velmora::test
