// Named placeholders in SQL text.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

/// The query with `?` for each `:name` outside quotes, backticks and comments. Values are bound by position, so the
/// names themselves mean nothing.
std::string with_positional_placeholders(std::string_view query);

}  // namespace velmora
