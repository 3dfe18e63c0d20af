#include "column/buffer.h"

#include <sys/mman.h>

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

/// Buffers of hash tables and the like get huge pages. Faulting them in by small ones costs more than filling them.
constexpr size_t kMappedFrom = 1 << 20;
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kPage = 64 << 10;  // A multiple of any small page size.

constexpr size_t round_up(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

/// Whole huge pages, unless the last would hold next to nothing, as it does for a capacity that is a power of two.
constexpr size_t mapped_size(size_t capacity) {
  return std::max(round_up(capacity, kHugePage), round_up(kCacheLine + capacity + kBufferSlack, kPage));
}

std::byte* map_huge_pages(size_t size) {
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const size_t misalignment = -reinterpret_cast<uintptr_t>(mapped) % kHugePage;
  std::byte* block = static_cast<std::byte*>(mapped) + misalignment;
  if (misalignment != 0) ::munmap(mapped, misalignment);
  ::munmap(block + size, kHugePage - misalignment);
  ::madvise(block, size, MADV_HUGEPAGE);  // Only a hint, so its failure is none.
  return block;
}

}  // namespace

Allocation::Allocation(size_t count, size_t width) {
  if (count == 0) return;
  if (count > kMaxBytes / width) throw std::bad_alloc();
  const size_t capacity = round_up(count * width, kGranule);
  const size_t most_padding = capacity >= kLineAlignedFrom ? kCacheLine - alignof(Header) : 0;
  auto* block = capacity >= kMappedFrom
                    ? map_huge_pages(mapped_size(capacity))
                    : static_cast<std::byte*>(::operator new(most_padding + sizeof(Header) + capacity + kBufferSlack));
  const size_t padding = most_padding != 0 ? -reinterpret_cast<uintptr_t>(block + sizeof(Header)) % kCacheLine : 0;
  header_ = new (block + padding) Header{1, static_cast<uint32_t>(padding), capacity};
}

void Allocation::release() {
  // A sole holder can race with nobody, and is spared the locked instruction.
  if (is_shared() && header_->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::byte* block = reinterpret_cast<std::byte*>(header_) - header_->padding;
  if (header_->capacity >= kMappedFrom) {
    ::munmap(block, mapped_size(header_->capacity));
  } else {
    ::operator delete(block);
  }
}

}  // namespace velmora
