// What it costs to hand one item from one coroutine to another through a channel that both keep running into.

#include <benchmark/benchmark.h>

#include "runtime/spawn.h"

namespace velmora {
namespace {

constexpr int kItems = 100'000;

Async<> produce(Sender<int> sender, int count) {
  for (int item = 0; item < count; ++item) co_await sender.send(item);
}

Async<> consume(Receiver<int> receiver) {
  while (co_await receiver.recv()) continue;
}

void hand_over(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  while (state.KeepRunningBatch(kItems)) {
    auto [sender, receiver] = make_channel<int>(state.range(1));
    for (int i = 0; i < producers; ++i) spawn(produce(sender, kItems / producers));
    sender.reset();
    spawn_and_wait(consume(std::move(receiver)));
  }
}
BENCHMARK(hand_over)->ArgNames({"producers", "capacity"})->ArgsProduct({{1, 8}, {1, 10}})->UseRealTime();

}  // namespace
}  // namespace velmora
