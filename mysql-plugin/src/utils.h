// From what the storage layer gives to what the engine takes: columns, and strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "column/mutable_column.h"

namespace velmora {

/// Appends one column of a batch of the storage layer, converted to the builder's type. INTERVAL is a panic.
void fill_column(MutableColumn& builder, uintptr_t batch, unsigned field_idx);

/// Fails if the text holds a NUL byte.
Result<std::string> to_cstring(std::string_view text);

/// A name from the storage layer, as valid UTF-8.
std::string to_ident(const char* name);

/// The text before the buffer's first NUL, as valid UTF-8; empty if there is no NUL.
std::string message_to_string(std::span<const char> buffer);

}  // namespace velmora
