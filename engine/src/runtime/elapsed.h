// Durations as log lines show them.
#pragma once

#include <string>

#include "runtime/timer_queue.h"

namespace velmora {

/// The time since `start` for a log line, such as "1.5ms".
std::string elapsed_since(Clock::time_point start);

}  // namespace velmora
