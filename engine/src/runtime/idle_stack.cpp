#include "runtime/idle_stack.h"

#include "runtime/runtime.h"

namespace velmora {
namespace {

Async<> sweep_every(Clock::duration period, std::function<bool(Clock::time_point)> sweep) {
  while (true) {
    const Clock::time_point due = Clock::now() + period;
    co_await sleep_for(period);
    // A sleep ends early only when the run time shuts down.
    if (Clock::now() < due || !sweep(Clock::now())) co_return;
  }
}

}  // namespace

void start_sweeping(Clock::duration period, std::function<bool(Clock::time_point)> sweep) {
  Runtime::instance().start(sweep_every(period, std::move(sweep)));
}

}  // namespace velmora
