// Async<T>: a coroutine that produces a T.
//
// It is lazy: nothing runs until it is awaited or spawned. Exceptions travel to the awaiter as from a plain call. After
// any co_await the coroutine may be on another thread, so it holds no mutex and no thread_local across one.
//
// Reference parameters are safe only if the call is awaited within the expression that makes it. Whatever is spawned
// takes its parameters by value, and is never a lambda with captures.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora {

namespace detail {

template <class T>
struct ReturnSlot {
  void return_value(T result) { value.emplace(std::move(result)); }
  T take() { return *std::move(value); }

  std::optional<T> value;
};

template <>
struct ReturnSlot<void> {
  void return_void() {}
  void take() {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Async {
 public:
  struct promise_type : detail::ReturnSlot<T> {
    struct ResumeAwaiter : std::suspend_always {
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
        return self.promise().awaiter;
      }
    };

    Async get_return_object() { return Async(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    ResumeAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    std::coroutine_handle<> awaiter;
    std::exception_ptr exception;
  };

  Async(Async&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Async& operator=(Async other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Async() {
    if (handle_) handle_.destroy();
  }

  auto operator co_await() && noexcept {
    struct Awaiter : std::suspend_always {
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        callee.promise().awaiter = awaiter;
        return callee;
      }
      T await_resume() {
        if (callee.promise().exception) std::rethrow_exception(callee.promise().exception);
        return callee.promise().take();
      }

      Handle callee;
    };
    return Awaiter{{}, handle_};
  }

 private:
  using Handle = std::coroutine_handle<promise_type>;

  explicit Async(Handle handle) : handle_(handle) {}

  Handle handle_;
};

}  // namespace velmora
