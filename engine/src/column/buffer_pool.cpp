#include "column/buffer_pool.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace velmora {
namespace {

/// AddressSanitizer has to see every block being freed.
constexpr size_t kMaxIdleBytes = __has_feature(address_sanitizer) ? 0 : 1 << 30;
constexpr size_t kMaxPooledBytes = 32 << 20;
constexpr size_t kShards = 8;

constexpr std::align_val_t kCacheLine{64};
/// Hash tables and the like get huge pages. Faulting them in by small ones costs more than filling them.
constexpr size_t kMappedFrom = 1 << 20;
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kPage = 64 << 10;  // a multiple of any small page size

constexpr size_t round_up(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

/// There are four capacities to each doubling, so that at most a fifth of a block is wasted.
constexpr size_t class_capacity(size_t wanted) {
  return round_up(wanted, wanted >= kMappedFrom && wanted < 4 * kHugePage ? kHugePage : std::bit_floor(wanted) / 4);
}

constexpr size_t class_index(size_t capacity) {
  const size_t doublings = std::bit_width(capacity / kMinPooledBytes) - 1;
  return 4 * doublings + capacity / (std::bit_floor(capacity) / 4) % 4;
}

constexpr size_t mapped_size(size_t capacity) { return round_up(capacity + kPooledOverhead, kPage); }

std::byte* obtain(size_t capacity) {
  if (capacity < kMappedFrom) return static_cast<std::byte*>(::operator new(capacity + kPooledOverhead, kCacheLine));
  const size_t size = mapped_size(capacity);
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const size_t misalignment = -reinterpret_cast<uintptr_t>(mapped) % kHugePage;
  std::byte* block = static_cast<std::byte*>(mapped) + misalignment;
  if (misalignment != 0) ::munmap(mapped, misalignment);
  ::munmap(block + size, kHugePage - misalignment);
  ::madvise(block, size, MADV_HUGEPAGE);  // only a hint, so its failure is none
  return block;
}

void dispose(PooledBlock block) {
  if (block.capacity < kMappedFrom) return ::operator delete(block.memory, kCacheLine);
  ::munmap(block.memory, mapped_size(block.capacity));
}

/// What an idle block holds.
struct Idle {
  Idle* next;
  size_t capacity;
  uint64_t epoch;
};

/// The idle blocks that were freed on some of the processors. Each list has its newest, and so warmest, block first.
struct alignas(64) Shard {
  std::mutex mutex;
  std::array<std::atomic<Idle*>, class_index(kMaxPooledBytes) + 1> lists{};  // atomic to be glanced at without the lock
  size_t idle_bytes = 0;
};

constinit std::array<Shard, kShards> shards;
std::atomic<uint64_t> epoch = 0;

size_t own_shard() { return static_cast<size_t>(::sched_getcpu()) % kShards; }

// Nobody waits for a shard: a thread that finds one busy goes on to the next.
std::byte* take_idle(size_t capacity) {
  for (size_t turn = own_shard(), end = turn + kShards; turn < end; ++turn) {
    Shard& shard = shards[turn % kShards];
    std::atomic<Idle*>& list = shard.lists[class_index(capacity)];
    if (list.load(std::memory_order_relaxed) == nullptr) continue;
    const std::unique_lock lock(shard.mutex, std::try_to_lock);
    Idle* block = lock ? list.load(std::memory_order_relaxed) : nullptr;
    if (block == nullptr) continue;
    list.store(block->next, std::memory_order_relaxed);
    shard.idle_bytes -= capacity;
    return reinterpret_cast<std::byte*>(block);
  }
  return nullptr;
}

bool keep_idle(PooledBlock block) {
  for (size_t turn = own_shard(), end = turn + kShards; turn < end; ++turn) {
    Shard& shard = shards[turn % kShards];
    const std::unique_lock lock(shard.mutex, std::try_to_lock);
    if (!lock || shard.idle_bytes + block.capacity > kMaxIdleBytes / kShards) continue;
    std::atomic<Idle*>& list = shard.lists[class_index(block.capacity)];
    list.store(new (block.memory) Idle{list.load(std::memory_order_relaxed), block.capacity, epoch},
               std::memory_order_relaxed);
    shard.idle_bytes += block.capacity;
    return true;
  }
  return false;
}

}  // namespace

PooledBlock take_pooled_block(size_t capacity) {
  if (capacity > kMaxPooledBytes) return {obtain(capacity), capacity};
  capacity = class_capacity(std::max(capacity, kMinPooledBytes));
  std::byte* idle = take_idle(capacity);
  return {idle != nullptr ? idle : obtain(capacity), capacity};
}

void give_back(PooledBlock block) {
  if (block.capacity > kMaxPooledBytes || !keep_idle(block)) dispose(block);
}

void release_idle_blocks() {
  const uint64_t current = epoch++;
  size_t bytes_before = 0;
  size_t bytes_after = 0;
  for (Shard& shard : shards) {
    const std::scoped_lock lock(shard.mutex);
    bytes_before += shard.idle_bytes;
    for (std::atomic<Idle*>& list : shard.lists) {
      Idle newest{.next = list};
      Idle* last_kept = &newest;
      while (last_kept->next != nullptr && last_kept->next->epoch >= current) last_kept = last_kept->next;
      for (Idle* stale = std::exchange(last_kept->next, nullptr); stale != nullptr;) {
        const PooledBlock block{reinterpret_cast<std::byte*>(stale), stale->capacity};
        stale = stale->next;
        shard.idle_bytes -= block.capacity;
        dispose(block);
      }
      list = newest.next;
    }
    bytes_after += shard.idle_bytes;
  }
  // The node has gone quiet. The C library would keep what a burst of queries took, in the middle of its heaps, for
  // ever.
  if (bytes_before != 0 && bytes_after == 0) ::malloc_trim(0);
}

}  // namespace velmora
