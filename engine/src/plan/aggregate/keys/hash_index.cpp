/*
 * Sizes and rebuilds the slot table. Linear probing in find_or_add ends only at a match or a free
 * slot, so resize_hashtable must run before keys are added.
 */
#include "plan/aggregate/keys/hash_index.h"

#include <bit>
#include <random>

#include "base/panic.h"

namespace velmora {
namespace {

constexpr uint64_t kMaxStartingSlots = 65536;
constexpr size_t kMaxSlots = size_t{1} << 31;

}  // namespace

HashIndex::HashIndex(uint64_t slots) { rebuild(std::bit_ceil(std::min(slots, kMaxStartingSlots))); }

bool HashIndex::resize_hashtable(size_t incoming) {
  // With 1024 slots the limit is 682: 681 keys still fit, and one more doubles the table.
  size_t wanted = slot_count();
  while (size_ + incoming >= 2 * wanted / 3) wanted *= 2;
  if (wanted == slot_count()) return false;
  check(wanted <= kMaxSlots, "a hash table cannot hold {} keys", size_ + incoming);
  rebuild(wanted);
  return true;
}

void HashIndex::rebuild(size_t slot_count) {
  const MutableBuffer<Slot> old = std::exchange(slots_, MutableBuffer<Slot>(slot_count, Slot{}));
  shift_ = 32 - std::countr_zero(slot_count);
  for (const Slot slot : old) {
    if (slot.hash == 0) continue;
    // Stored keys are distinct, so only a free slot is sought. Widening the hash first permits the
    // shift by 32 that a single slot needs.
    size_t place = size_t{slot.hash} >> shift_;
    while (slots_[place].hash != 0) place = (place + 1) & (slot_count - 1);
    slots_[place] = slot;
  }
}

uint64_t random_seed() {
  thread_local std::mt19937_64 generator(std::random_device{}());
  return generator();
}

}  // namespace velmora
