// Starting work that runs beside the caller, on the workers or on the blocking pool.
#pragma once

#include <exception>
#include <expected>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "runtime/channel.h"
#include "runtime/runtime.h"

namespace velmora {

/// What a guarded operation came to: its value, or the exception that ended it.
template <class T>
using Outcome = std::expected<T, std::exception_ptr>;

/// Awaits the operation under a panic guard. This is the way to handle a panic with code that suspends, which a catch
/// block may not.
template <class T>
Async<Outcome<T>> catch_panic(Async<T> operation) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await Async<T>(std::move(operation));
      co_return {};
    } else {
      co_return co_await Async<T>(std::move(operation));
    }
  } catch (...) {
    co_return std::unexpected(std::current_exception());
  }
}

/// The result of spawned work, to be taken once. Dropping the handle lets the work run on, detached.
template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(Receiver<Outcome<T>> outcome) : outcome_(std::move(outcome)) {}

  /// A panic of the work continues in the joiner; catch_panic(handle.join()) stops it.
  Async<T> join() const { co_return value_of(co_await outcome_.recv()); }

  /// Nothing if the work is still running after `limit`; it can then be joined again.
  Async<std::optional<T>> join_for(Clock::duration limit) const {
    auto [outcome, timed_out] = co_await outcome_.recv_for(limit);
    if (timed_out) co_return std::nullopt;
    co_return value_of(std::move(outcome));
  }

  /// For threads outside the run time.
  T blocking_join() const { return value_of(outcome_.blocking_recv()); }

 private:
  static T value_of(std::optional<Outcome<T>> outcome) {
    check(outcome.has_value(), "the work was joined twice");
    if (!*outcome) std::rethrow_exception(outcome->error());
    if constexpr (!std::is_void_v<T>) return **std::move(outcome);
  }

  Receiver<Outcome<T>> outcome_;
};

namespace detail {

template <class T>
void deliver(Outcome<T> outcome, const Sender<Outcome<T>>& handle) {
  if (handle.try_send(outcome) != SendResult::Sent && !outcome) log_detached_panic(outcome.error());
}

template <class T>
Async<> run_for_handle(Async<T> operation, Sender<Outcome<T>> handle) {
  deliver(co_await catch_panic(std::move(operation)), handle);
}

/// The work is destroyed before its outcome is delivered, so that a joiner finds its captures released.
template <class T, class Work>
Outcome<T> call_guarded(Work work) {
  try {
    if constexpr (std::is_void_v<T>) {
      work();
      return {};
    } else {
      return work();
    }
  } catch (...) {
    return std::unexpected(std::current_exception());
  }
}

}  // namespace detail

/// Runs the operation on the workers. It must own everything it uses unless the caller is sure to join it.
template <class T>
JoinHandle<T> spawn(Async<T> operation) {
  auto [sender, receiver] = make_channel<Outcome<T>>(1);
  Runtime::instance().start(detail::run_for_handle(std::move(operation), std::move(sender)));
  return JoinHandle<T>(std::move(receiver));
}

/// Calls `work` on the blocking pool.
template <class Work, class T = std::invoke_result_t<Work&>>
JoinHandle<T> spawn_blocking(Work work) {
  auto [sender, receiver] = make_channel<Outcome<T>>(1);
  Runtime::instance().blocking_pool().submit([owned = std::move(work), handle = std::move(sender)] mutable {
    Outcome<T> outcome = detail::call_guarded<T>(std::move(owned));
    detail::deliver(std::move(outcome), handle);
  });
  return JoinHandle<T>(std::move(receiver));
}

/// Blocks the calling thread, which must not be a worker, until the operation has ended.
template <class T>
T spawn_and_wait(Async<T> operation) {
  return spawn(std::move(operation)).blocking_join();
}

}  // namespace velmora
