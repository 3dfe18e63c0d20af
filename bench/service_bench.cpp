// The fixed cost of a fragment, beside the least that any call to the node costs; and the speed of the result stream.

#include <benchmark/benchmark.h>

#include "runtime/spawn.h"
#include "support/node.h"

namespace velmora::test {
namespace {

void bare_unary_call(benchmark::State& state) {
  const Node node({.log_level = "error"});
  NodeClient client = node.client();
  ForeignHeartBeatRequest request;
  request.set_taskids("[]");
  for (auto _ : state) unwrap(spawn_and_wait(client.raw().heartbeat(request)));
}
BENCHMARK(bare_unary_call)->UseRealTime()->Unit(benchmark::kMicrosecond);

void prepare_execute_stop(benchmark::State& state) {
  const Node node({.log_level = "error"});
  NodeClient client = node.client();
  const auto rows = static_cast<int32_t>(state.range(0));
  const std::string plan = series(0, rows);
  for (auto _ : state) unwrap(client.run(plan));
  state.SetBytesProcessed(state.iterations() * rows * int64_t{sizeof(int32_t)});
}
BENCHMARK(prepare_execute_stop)->ArgName("rows")->Arg(1)->Arg(10'000'000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::test
