// Reads and writes of descriptors that move every byte or fail, whatever signals arrive meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.h"

namespace velmora {

/// The error for a value of `errno`.
std::unexpected<Error> os_error(int number);
/// The error for input that ends too soon.
std::unexpected<Error> short_read_error();

/// Writes at the descriptor's own position, and advances it.
Status write_fully(int descriptor, std::span<const std::byte> bytes);
Status write_fully_at(int descriptor, uint64_t offset, std::span<const std::byte> bytes);
Status read_fully_at(int descriptor, uint64_t offset, std::span<std::byte> out);

}  // namespace velmora
