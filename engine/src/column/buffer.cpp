#include "column/buffer.h"

#include <cstdint>
#include <new>

namespace velmora {
namespace {

/// Capacities are rounded up to this, which spares small buffers their first few reallocations.
constexpr size_t kGranule = 16;
constexpr size_t kMaxBytes = PTRDIFF_MAX / 2;

/// Larger buffers start on a cache line, since a vector load or store that straddles two costs double.
constexpr size_t kLineAlignedFrom = 1024;
constexpr size_t kCacheLine = 64;

}  // namespace

Allocation::Allocation(size_t count, size_t width) {
  if (count == 0) return;
  if (count > kMaxBytes / width) throw std::bad_alloc();
  const size_t capacity = (count * width + kGranule - 1) / kGranule * kGranule;
  const size_t most_padding = capacity >= kLineAlignedFrom ? kCacheLine - alignof(Header) : 0;
  auto* block = static_cast<std::byte*>(::operator new(most_padding + sizeof(Header) + capacity + kBufferSlack));
  const size_t padding = most_padding != 0 ? -reinterpret_cast<uintptr_t>(block + sizeof(Header)) % kCacheLine : 0;
  header_ = new (block + padding) Header{1, static_cast<uint32_t>(padding), capacity};
}

void Allocation::release() {
  // A sole holder can race with nobody, and is spared the locked instruction.
  if (is_shared() && header_->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  ::operator delete(reinterpret_cast<std::byte*>(header_) - header_->padding);
}

}  // namespace velmora
