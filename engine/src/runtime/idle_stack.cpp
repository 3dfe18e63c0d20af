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

void IdleSweeper::arm() {
  if (!due_.exchange(true)) {
    Runtime::instance().start(
        sweep_every(kIdleSweepPeriod, [this](Clock::time_point now) { return sweep_and_rearm(now); }));
  }
}

bool IdleSweeper::sweep_and_rearm(Clock::time_point now) {
  if (close_idle_since_(now - kMaxIdleTime)) return true;
  due_ = false;
  // One handed back meanwhile found the sweeps still due, so this loop must go on for it, unless it has started
  // another.
  return close_idle_since_(now - kMaxIdleTime) && !due_.exchange(true);
}

}  // namespace velmora
