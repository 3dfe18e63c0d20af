// Memory for the larger column buffers.
//
// A query allocates the same few sizes for every block, on one thread, and frees them on another. The C library answers
// that by giving pages back to the kernel and faulting them in again, which costs more than the work done on them, and
// its settings are the host's to choose. So freed blocks wait here for a second or two, up to a fixed total.
#pragma once

#include <cstddef>

namespace velmora {

/// Smaller requests are served well by the C library.
inline constexpr size_t kMinPooledBytes = 2048;
/// Beyond its capacity, every block has room for a header and for slack.
inline constexpr size_t kPooledOverhead = 128;

struct PooledBlock {
  std::byte* memory;  // starts on a cache line
  size_t capacity;
};

/// A block of at least this capacity. Throws std::bad_alloc if there is none.
PooledBlock take_pooled_block(size_t capacity);
void give_back(PooledBlock block);

/// Frees the blocks that have not been used since the call before.
void release_idle_blocks();

}  // namespace velmora
