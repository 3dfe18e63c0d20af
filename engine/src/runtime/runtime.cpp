/*
 * Runs detached operations on the workers and shuts the threads down. Each operation is wrapped in
 * a coroutine that logs what escapes and lowers running_ as its last step, whether the operation
 * succeeded or threw. shutdown() polls that count, so an operation that never ends costs it the
 * whole grace period. Sleeping coroutines hold no worker: a timer posts them back.
 */
#include "runtime/runtime.h"

#include "base/log.h"
#include "base/panic.h"
#include "base/panic_location.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::runtime"};
constexpr size_t kWorkerThreads = 64;
constexpr std::chrono::seconds kShutdownGrace{30};

}  // namespace

/// A coroutine that nobody awaits, and that frees itself at its end.
struct Runtime::Detached {
  struct promise_type {
    Detached get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    // Suspended at first, so that start_cleanup() can count the operation before a worker resumes
    // it.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Not suspending here destroys the frame, so the handle is dead once the coroutine has ended.
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}  // only reporting an exception can have failed
  };

  std::coroutine_handle<> handle;
};

Runtime::Runtime() : workers_(kWorkerThreads) {}

Runtime& Runtime::instance() {
  static auto* const runtime = new Runtime;
  return *runtime;
}

void Runtime::start(Async<> operation) {
  check(!stopped_, "the run time has been shut down");
  start_cleanup(std::move(operation));
}

void Runtime::start_cleanup(Async<> operation) {
  const Detached detached = run_detached(std::move(operation));
  // Counted before the post, as a quick operation could otherwise end first and wrap the unsigned
  // count below zero.
  ++running_;
  workers_.post(detached.handle);
}

Runtime::Detached Runtime::run_detached(Async<> operation) {
  try {
    // The temporary releases what the operation owns before it stops counting as running.
    co_await Async<>(std::move(operation));
  } catch (...) {
    log_detached_panic(std::current_exception());
  }
  --running_;
}

void Runtime::shutdown() {
  for (const auto deadline = Clock::now() + kShutdownGrace; running_ > 0 && Clock::now() < deadline;) {
    // Repeated on each round, since an operation that wakes may set another timer before it ends.
    timers_.expire_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (const size_t left = running_; left > 0) logger.error("abandoning {} operations that did not end", left);
  stopped_ = true;
  blocking_pool_.stop();
  // Timer callbacks post to the workers, so the timer thread is joined before them.
  timers_.stop();
  workers_.stop();
}

void log_detached_panic(const std::exception_ptr& payload) {
  logger.error("detached operation failed: {}", decorate_error(payload));
}

Async<> sleep_for(Clock::duration duration) {
  struct Sleep : std::suspend_always {
    void await_suspend(std::coroutine_handle<> self) const {
      // The callback holds only the handle, because the coroutine may resume and destroy this
      // awaiter before add() returns.
      Runtime::instance().timers().add(deadline, [self] { Runtime::instance().workers().post(self); });
    }
    Clock::time_point deadline;
  };
  co_await Sleep{{}, Clock::now() + duration};
}

}  // namespace velmora
