// The process-wide asynchronous run time: workers, timers and the blocking pool.
//
// Most code needs only spawn.h and channel.h, which stand on this.
#pragma once

#include <atomic>
#include <chrono>

#include "runtime/async.h"
#include "runtime/blocking_pool.h"
#include "runtime/timer_queue.h"
#include "runtime/worker_pool.h"

namespace velmora {

class Runtime {
 public:
  /// Built on first use and never destroyed.
  static Runtime& instance();

  /// Runs the operation detached. An exception that leaves it is logged. Panics after shutdown().
  void start(Async<> operation);
  /// The same for destructors: after shutdown() the operation is kept and never run.
  void start_cleanup(Async<> operation);

  /// Waits for the started operations, which the caller has told to end, and then joins every thread. Operations that
  /// are still suspended after a grace period are never resumed.
  void shutdown();

  WorkerPool& workers() { return workers_; }
  TimerQueue& timers() { return timers_; }
  BlockingPool& blocking_pool() { return blocking_pool_; }

 private:
  struct Detached;

  Runtime();
  Detached run_detached(Async<> operation);

  WorkerPool workers_;
  TimerQueue timers_;
  BlockingPool blocking_pool_;
  std::atomic<size_t> running_ = 0;
  std::atomic<bool> stopped_ = false;
};

/// Reports an exception that ended work which nobody waits for.
void log_detached_panic(const std::exception_ptr& payload);

/// Returns early when the run time shuts down.
Async<> sleep_for(Clock::duration duration);

/// `co_await YieldIfBusy{}` lets waiting coroutines go first when all workers are taken, and is nearly free otherwise.
/// Channels do this by themselves; a long loop that uses none does it once per block.
struct YieldIfBusy {
  bool await_ready() const { return !Runtime::instance().workers().is_saturated(); }
  void await_suspend(std::coroutine_handle<> self) const { Runtime::instance().workers().post(self); }
  void await_resume() const {}
};

}  // namespace velmora
