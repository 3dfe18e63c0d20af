// The executor's one error value, and the result types and macros that pass it up.
//
// Failures that outside input can cause are values of this kind. Broken invariants are panics (base/panic.h).
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

class BacktraceWrapper;

/// Immutable, cheap to copy, and free to move between threads.
class Error {
 public:
  enum class Kind : uint8_t { TaskTimeoutErr, Panic, InternalErr, TaskCancel };

  static Error task_timeout();
  static Error task_cancel();
  /// A panic that another task caught and reported as text.
  static Error panic(std::string message);
  /// Captures the caller's stack.
  static Error internal(std::string detail);
  static Error internal(std::string detail, BacktraceWrapper backtrace);

  Kind kind() const;
  bool is_cancel() const { return kind() == Kind::TaskCancel; }
  /// The detail of an InternalErr or the message of a Panic; otherwise empty.
  const std::string& text() const;
  const BacktraceWrapper& backtrace() const;

  /// The display form, such as "<Internal error> channel closed ".
  std::string to_string() const;
  std::string debug_string() const;

 private:
  struct Payload;
  explicit Error(Payload payload);

  std::shared_ptr<const Payload> payload_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

/// Converts to any Result: `return fail(Error::task_cancel());`.
[[nodiscard]] inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

/// An InternalErr with this detail.
inline Error report_err(std::string detail) { return Error::internal(std::move(detail)); }

namespace detail {
[[gnu::cold]] std::unexpected<Error> format_internal_error(fmt::string_view format, fmt::format_args args);
}

/// A failure with a formatted InternalErr, which converts to any Result: `return internal_error("no row {}", row);`.
template <class... Args>
[[nodiscard]] std::unexpected<Error> internal_error(fmt::format_string<Args...> format, Args&&... args) {
  return detail::format_internal_error(format, fmt::make_format_args(args...));
}

namespace detail {
template <class T>
T take_value(Result<T>&& result) {
  if constexpr (!std::is_void_v<T>) return *std::move(result);
}
}  // namespace detail

}  // namespace velmora

/// The value of a Result; on failure, leaves the enclosing function with the error.
#define TRY(...) VELMORA_TRY(return, VELMORA_UNIQUE(__COUNTER__), __VA_ARGS__)
/// TRY for coroutines.
#define CO_TRY(...) VELMORA_TRY(co_return, VELMORA_UNIQUE(__COUNTER__), __VA_ARGS__)

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a keyword and a name
#define VELMORA_TRY(leave, result, ...)                   \
  ({                                                      \
    auto result = (__VA_ARGS__);                          \
    if (!result) [[unlikely]]                             \
      leave ::std::unexpected(std::move(result).error()); \
    ::velmora::detail::take_value(std::move(result));     \
  })
// NOLINTEND(bugprone-macro-parentheses)
#define VELMORA_UNIQUE(counter) VELMORA_JOIN(try_result_, counter)
#define VELMORA_JOIN(a, b) a##b
