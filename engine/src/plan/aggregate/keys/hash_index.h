// Numbers distinct keys 0, 1, 2, ... in the order in which they first come. The keys themselves stay with the caller,
// densely by number; a slot holds only a number and 32 bits of hash, so growing never touches a key.
#pragma once

#include <cstdint>
#include <span>

#include "column/buffer.h"

namespace velmora {

class HashIndex {
 public:
  /// `slots` is an estimate: it is capped, and rounded up to a power of two.
  explicit HashIndex(uint64_t slots);

  size_t size() const { return size_; }
  size_t slot_count() const { return slots_.size(); }

  /// Keeps the load below two thirds even if `incoming` keys are all new. True if the table grew.
  bool resize_hashtable(size_t incoming);

  /// Finds the number of each row's key, for which room must have been made. `equal(row, number)` compares with a known
  /// key, and `add(row)` stores a new one under the next number. Only the upper half of a hash counts.
  template <class Equal, class Add>
  void find_or_add(std::span<const uint64_t> hashes, uint32_t* numbers, Equal equal, Add add) {
    Slot* const slots = slots_.data();
    const size_t mask = slots_.size() - 1;
    const int shift = shift_;
    const size_t prefetched_rows = size_ >= kPrefetchFrom && hashes.size() > kAhead ? hashes.size() - kAhead : 0;
    for (size_t row = 0; row < hashes.size(); ++row) {
      if (row < prefetched_rows) __builtin_prefetch(slots + (hashes[row + kAhead] >> 32 >> shift));
      const uint32_t hash = static_cast<uint32_t>(hashes[row] >> 32) | 1;
      size_t place = size_t{hash} >> shift;
      for (; slots[place].hash != hash || !equal(row, slots[place].number); place = (place + 1) & mask) {
        if (slots[place].hash != 0) continue;
        add(row);
        slots[place] = {hash, static_cast<uint32_t>(size_++)};
        break;
      }
      numbers[row] = slots[place].number;
    }
  }

 private:
  struct Slot {
    uint32_t hash = 0;  // odd, or 0 in a free slot
    uint32_t number = 0;
  };

  static constexpr size_t kAhead = 16;
  /// The slots of fewer keys stay in the cache.
  static constexpr size_t kPrefetchFrom = 2048;

  void rebuild(size_t slot_count);

  MutableBuffer<Slot> slots_;
  int shift_ = 0;  // leaves the top bits of a hash, so that growing reads and writes the slots in order
  size_t size_ = 0;
};

/// A fresh seed for one table, so that no fixed input can make its keys collide.
uint64_t random_seed();

}  // namespace velmora
