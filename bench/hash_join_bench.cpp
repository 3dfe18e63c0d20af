// Hash joins of integer keys on a real node: how probing scales with the workers, and what spilling costs per row and
// saves in peak memory.

#include <benchmark/benchmark.h>

#include "support/hash_joins.h"
#include "support/node.h"

namespace velmora::test {
namespace {

/// Gathers the columns of both sides for every pair, and sends none of them.
void measure_join(benchmark::State& state, const std::string& outer, int64_t outer_rows, const std::string& inner,
                  int64_t inner_rows, const std::string& outer_key, uint64_t workers) {
  Node node({.log_level = "error"});
  NodeClient client = node.client();
  const std::string plan =
      hash_join(outer, inner, {.outer_keys = {outer_key}, .other_clauses = op("LTi4i4", {outer_col(1), col(1)})});
  for (auto _ : state) unwrap(client.run(plan, config(workers)));
  state.SetItemsProcessed(state.iterations() * (outer_rows + inner_rows));
  state.counters["peak_MiB"] = static_cast<double>(process_status(node.process().pid(), "VmHWM")) / 1024;
}

/// Every outer row finds one inner row.
void probers(benchmark::State& state) {
  constexpr int32_t kReach = 750'000;
  constexpr int32_t kOuterRows = 100'000'000;
  const std::string scattered = op("Remi4", {op("Muli4", {outer_col(1), i4(1'664'525)}), i4(kReach)});
  measure_join(state, series(kReach, kReach + kOuterRows), kOuterRows, series(-kReach, kReach), int64_t{2} * kReach,
               scattered, state.range(0));
}
BENCHMARK(probers)->Arg(1)->Arg(8)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

/// A stored inner row takes 12 bytes, so the larger input is ten times the limit of a bucket.
void inner_rows(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const std::string keys = series(0, rows, "RandomInteger");
  measure_join(state, keys, rows, keys, rows, outer_col(1), 8);
}
BENCHMARK(inner_rows)->Arg(3'400'000)->Arg(35'000'000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::test
