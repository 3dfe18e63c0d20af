#include "column/buffer.h"

#include <cstdint>
#include <new>

namespace velmora {
namespace {

/// Capacities are rounded up to this, which spares small buffers their first few reallocations.
constexpr size_t kGranule = 16;
constexpr size_t kMaxBytes = PTRDIFF_MAX / 2;

}  // namespace

Allocation::Allocation(size_t count, size_t width) {
  if (count == 0) return;
  if (count > kMaxBytes / width) throw std::bad_alloc();
  const size_t capacity = (count * width + kGranule - 1) / kGranule * kGranule;
  header_ = new (::operator new(sizeof(Header) + capacity + kBufferSlack)) Header{1, capacity};
}

void Allocation::release() {
  if (header_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(header_);
}

}  // namespace velmora
