/*
 * Picks the largest unit in which the time is at least 1, or ns below that, so 2,500 ns gives
 * "2.5µs".
 */
#include "runtime/elapsed.h"

#include <fmt/format.h>

namespace velmora {

std::string elapsed_since(Clock::time_point start) {
  const auto nanos = static_cast<double>(std::chrono::nanoseconds(Clock::now() - start).count());
  if (nanos >= 1e9) return fmt::format("{}s", nanos / 1e9);
  if (nanos >= 1e6) return fmt::format("{}ms", nanos / 1e6);
  return nanos >= 1e3 ? fmt::format("{}µs", nanos / 1e3) : fmt::format("{}ns", nanos);
}

}  // namespace velmora
