// Hash joins of integer keys on a real node: how probing scales with the workers, and what spilling costs per row and
// saves in peak memory.

#include <benchmark/benchmark.h>

#include "support/hash_joins.h"
#include "support/node.h"

namespace velmora::test {
namespace {

/// Gathers the columns of both sides for every pair, and sends none of them.
void measure_join(benchmark::State& state, const std::string& outer, int64_t outer_rows, const std::string& inner,
                  int64_t inner_rows, uint64_t workers) {
  Node node({.log_level = "error"});
  NodeClient client = node.client();
  const std::string plan = hash_join(outer, inner, {.other_clauses = op("LTi4i4", {outer_col(1), col(1)})});
  for (auto _ : state) unwrap(client.run(plan, config(workers)));
  state.SetItemsProcessed(state.iterations() * (outer_rows + inner_rows));
  state.counters["peak_MiB"] = static_cast<double>(process_status(node.process().pid(), "VmHWM")) / 1024;
}

/// Every outer row finds one inner row.
void probers(benchmark::State& state) {
  constexpr int32_t kInnerRows = 1'500'000;
  constexpr int32_t kPasses = 32;
  const std::string keys = series(0, kInnerRows, "RandomInteger");
  measure_join(state, append(JsonList(kPasses, keys)), int64_t{kPasses} * kInnerRows, keys, kInnerRows, state.range(0));
}
BENCHMARK(probers)->Arg(1)->Arg(8)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A stored inner row takes 12 bytes, so the larger input is ten times the limit of a bucket.
void inner_rows(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const std::string keys = series(0, rows, "RandomInteger");
  measure_join(state, keys, rows, keys, rows, 8);
}
BENCHMARK(inner_rows)->Arg(3'400'000)->Arg(35'000'000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::test
