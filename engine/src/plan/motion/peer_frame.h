// Reading the body of a peer's response, which is outside input like a plan.
#pragma once

#include <string_view>

#include "task/task_output.h"

namespace velmora {

/// The body must be exactly one frame. Its DECIMAL values come out in canonical form, which comparisons, keys and
/// arithmetic rely on; bytes that are no DECIMAL at all are an error.
Result<TaskOutput> read_peer_frame(std::string_view body);

}  // namespace velmora
