// The catching side of a panic: where it happened, and the text that reports it.
//
// The record travels inside the exception and not in a per-thread slot, because a coroutine may be resumed on another
// thread between the panic and its report.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/backtrace.h"

namespace velmora {

struct PanicLocation {
  std::string file = "unknown";
  uint32_t line = 0;
  uint32_t col = 0;
  std::optional<std::vector<BacktraceFrame>> backtrace;  // only the executor's own frames
};

class PanicException : public std::runtime_error {
 public:
  PanicException(const std::string& message, std::source_location where);

  PanicLocation location() const;

 private:
  std::source_location where_;
  std::optional<BacktraceWrapper> backtrace_;
};

/// From now on every panic records its stack.
void set_panic_hook();

/// The record of a caught exception; the "unknown" location if it is not a panic.
PanicLocation take_panic_location(const std::exception_ptr& payload);

/// The message of a caught exception.
std::string downcast_err(const std::exception_ptr& payload);

/// The full report of a caught exception: location, message and stack. Always valid UTF-8.
std::string decorate_error(const std::exception_ptr& payload);

}  // namespace velmora
