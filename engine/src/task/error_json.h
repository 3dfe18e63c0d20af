// The JSON form in which an Error reaches the compute node and comes back from a peer:
// {"InternalErr":{"detail":"...","backtrace":{"frames":[...]}}}, {"TaskCancel":{}} and so on.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace velmora {

/// Fails only if a file name in the backtrace is not UTF-8.
Result<std::string> error_to_json(const Error& error);

/// The outer failure is the reader's own.
Result<Error> error_from_json(std::string_view text);

}  // namespace velmora
