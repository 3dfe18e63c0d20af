// The order of rows under one Sort. Block sort, top-N and merge all compare through this, so they cannot disagree.
#pragma once

#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "plan/sort/sort.h"

namespace velmora {

inline constexpr size_t kSortedBlockRows = 4096;

/// Rows with their sort entries, back to back. Until they have been sorted, they are in any order.
struct SortedBlock {
  Buffer<uint8_t> entries;
  DataBlock data;
};

/// As memcmp, for bytes in a Buffer: the last word is read whole.
inline int compare_entry_bytes(const uint8_t* a, const uint8_t* b, size_t size) {
  for (size_t at = 0; at < size; at += 8) {
    uint64_t left = 0;
    uint64_t right = 0;
    std::memcpy(&left, a + at, 8);
    std::memcpy(&right, b + at, 8);
    const size_t surplus_bits = 8 * (8 - std::min<size_t>(8, size - at));
    left = std::byteswap(left) >> surplus_bits;
    right = std::byteswap(right) >> surplus_bits;
    if (left != right) return left < right ? -1 : 1;
  }
  return 0;
}

class SortOrder {
 public:
  struct Key {
    const SortItem* item;
    const Collation* collation;
  };

  /// A stretch of the entry that is compared as bytes, and the key at its end whose full value then decides a tie.
  struct Group {
    size_t offset = 0;
    size_t size = 0;
    std::optional<Key> tie_breaker;
  };

  /// Panics if the sizes in the Sort do not add up.
  explicit SortOrder(std::shared_ptr<const Sort> sort);

  const Sort& sort() const { return *sort_; }
  size_t entry_size() const { return entry_size_; }
  std::span<const Group> groups() const { return groups_; }
  const uint8_t* entry(const SortedBlock& block, size_t row) const { return block.entries.data() + row * entry_size_; }

  /// Adds the entries to a block, and leaves its rows as they are.
  SortedBlock build_radix_sorting_data(DataBlock block) const;

  /// Negative, zero or positive as row `a` of one block sorts before, with or after row `b` of another.
  int compare_tuple(const SortedBlock& left, size_t a, const SortedBlock& right, size_t b) const {
    for (const Group& group : groups_) {
      int order = compare_entry_bytes(entry(left, a) + group.offset, entry(right, b) + group.offset, group.size);
      if (order == 0 && group.tie_breaker) order = sort_tied_variant(*group.tie_breaker, left.data, a, right.data, b);
      if (order != 0) return order;
    }
    return 0;
  }

  /// The same by the full value of one key, for rows whose segments of that key are equal.
  static int sort_tied_variant(const Key& key, const DataBlock& left, size_t a, const DataBlock& right, size_t b);

  /// A block of the given rows of the sources, in that order. There must be a source.
  SortedBlock reorder_data(std::span<const SortedBlock> sources, std::span<const RowRef> rows) const;

 private:
  std::shared_ptr<const Sort> sort_;
  size_t entry_size_ = 0;
  std::vector<Key> keys_;
  std::vector<Group> groups_;  // never empty
};

}  // namespace velmora
