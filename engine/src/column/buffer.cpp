#include "column/buffer.h"

#include <cstdint>
#include <new>

#include "column/buffer_pool.h"

namespace velmora {
namespace {

/// Capacities are rounded up to this, which spares small buffers their first few reallocations.
constexpr size_t kGranule = 16;
constexpr size_t kMaxBytes = PTRDIFF_MAX / 2;

/// The values of a pooled buffer start on a cache line, since a vector load or store that straddles two costs double.
constexpr size_t kValuesOffset = 64;
static_assert(kValuesOffset + kBufferSlack <= kPooledOverhead);

}  // namespace

Allocation::Allocation(size_t count, size_t width) {
  if (count == 0) return;
  if (count > kMaxBytes / width) throw std::bad_alloc();
  const size_t capacity = (count * width + kGranule - 1) / kGranule * kGranule;
  if (capacity < kMinPooledBytes) {
    header_ = new (::operator new(sizeof(Header) + capacity + kBufferSlack)) Header{1, capacity};
  } else {
    const PooledBlock block = take_pooled_block(capacity);
    header_ = new (block.memory + kValuesOffset - sizeof(Header)) Header{1, block.capacity};
  }
}

void Allocation::release() {
  // A sole holder can race with nobody, and is spared the locked instruction.
  if (is_shared() && header_->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (header_->capacity < kMinPooledBytes) return ::operator delete(header_);
  give_back({data<std::byte>() - kValuesOffset, header_->capacity});
}

}  // namespace velmora
