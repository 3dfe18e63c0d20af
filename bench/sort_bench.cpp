// A full sort on a real node as its input grows tenfold: the time per row, and the node's peak memory.

#include <benchmark/benchmark.h>

#include "support/node.h"
#include "support/sorts.h"

namespace velmora::test {
namespace {

void full_sort(benchmark::State& state) {
  Node node({.log_level = "error"});
  NodeClient client = node.client();
  const auto rows = static_cast<int32_t>(state.range(0));
  const std::string sorted = merge_sort(series(0, rows, "RandomInteger"), sort_by({ascending(0, ColumnType::INT4)}), 0);
  const std::string last_row = limit(sorted, i8(rows - 1), i8(1));
  for (auto _ : state) unwrap(client.run(last_row, config(8)));
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["peak_MiB"] = static_cast<double>(process_status(node.process().pid(), "VmHWM")) / 1024;
}
BENCHMARK(full_sort)->Arg(5'000'000)->Arg(50'000'000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::test
