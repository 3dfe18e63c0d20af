// Rows are sorted as integers, by eight bytes of their entries at a time, and only those that tie go on to the next
// eight. Bytes that are the same in all rows, as NULL flags and high digits mostly are, are left out, so one round
// usually settles everything.
#include "plan/sort/sort_common.h"

#include <algorithm>
#include <boost/sort/pdqsort/pdqsort.hpp>

namespace velmora {
namespace {

struct Item {
  uint64_t key;
  RowRef row;
};
using Items = std::span<Item>;

/// One round of refinement: up to eight places of the entry, or else the full value of a key.
struct Round {
  std::vector<size_t> places;
  const SortOrder::Key* full_value = nullptr;
};

std::vector<Round> plan_rounds(const SortOrder& order, std::span<const SortedBlock> blocks) {
  const size_t size = order.entry_size();
  const uint8_t* first = order.entry(blocks.front(), 0);
  std::vector<uint64_t> differences((size + 7) / 8);
  for (const SortedBlock& block : blocks) {
    for (size_t word = 0; word < differences.size(); ++word) {
      const auto load = [word](const uint8_t* entry) {
        uint64_t bytes = 0;
        std::memcpy(&bytes, entry + 8 * word, 8);
        return bytes;
      };
      uint64_t differing = 0;
      for (size_t at = 0; at < block.entries.size(); at += size) differing |= load(&block.entries[at]) ^ load(first);
      differences[word] |= differing;
    }
  }

  const auto varies = std::as_bytes(std::span(differences));
  std::vector<Round> rounds;
  for (const SortOrder::Group& group : order.groups()) {
    for (size_t place = group.offset, taken = 0; place < group.offset + group.size; ++place) {
      if (varies[place] == std::byte{0}) continue;
      if (taken++ % sizeof(Item::key) == 0) rounds.emplace_back();
      rounds.back().places.push_back(place);
    }
    if (group.tie_breaker) rounds.push_back({.full_value = &*group.tie_breaker});
  }
  return rounds;
}

/// Sorts so that the first `wanted` items are in place, and gives them together with all that tie with the last.
template <class Less>
Items sort_and_retain_topn(Items items, size_t wanted, Less less) {
  if (wanted < items.size()) {
    const auto last = items.begin() + static_cast<ptrdiff_t>(wanted - 1);
    std::nth_element(items.begin(), last, items.end(), less);
    items = {items.begin(),
             std::partition(last + 1, items.end(), [&](const Item& item) { return !less(*last, item); })};
  }
  boost::sort::pdqsort_branchless(items.begin(), items.end(), less);
  return items;
}

class Refinement {
 public:
  Refinement(const SortOrder& order, std::span<const SortedBlock> blocks)
      : order_(order), blocks_(blocks), rounds_(plan_rounds(order, blocks)) {}

  /// The items tie in all earlier rounds.
  void sort(Items items, size_t wanted, size_t round) const {
    if (items.size() < 2 || round == rounds_.size()) return;
    if (const SortOrder::Key* key = rounds_[round].full_value) {
      return sort_by(items, wanted, round, [&](const Item& a, const Item& b) {
        return SortOrder::sort_tied_variant(*key, blocks_[a.row.source].data, a.row.row, blocks_[b.row.source].data,
                                            b.row.row) < 0;
      });
    }
    for (Item& item : items) {
      const uint8_t* entry = order_.entry(blocks_[item.row.source], item.row.row);
      uint64_t key = 0;
      for (const size_t place : rounds_[round].places) key = key << 8 | entry[place];
      item.key = key;
    }
    sort_by(items, wanted, round, [](const Item& a, const Item& b) { return a.key < b.key; });
  }

 private:
  template <class Less>
  void sort_by(Items items, size_t wanted, size_t round, Less less) const {
    items = sort_and_retain_topn(items, wanted, less);
    if (round + 1 == rounds_.size()) return;
    for (size_t begin = 0, end = 1; begin < items.size(); begin = end++) {
      while (end < items.size() && !less(items[begin], items[end])) ++end;
      sort(items.subspan(begin, end - begin), wanted - begin, round + 1);
    }
  }

  const SortOrder& order_;
  std::span<const SortedBlock> blocks_;
  std::vector<Round> rounds_;
};

}  // namespace

std::vector<RowRef> sort_common(const SortOrder& order, std::span<const SortedBlock> blocks, uint64_t limit) {
  size_t total = 0;
  for (const SortedBlock& block : blocks) total += block.data.num_rows();
  std::vector<RowRef> rows(std::min<uint64_t>(limit, total));
  if (rows.empty()) return rows;

  MutableBuffer<Item> items(total);
  Item* next = items.data();
  for (uint32_t source = 0; source < blocks.size(); ++source) {
    for (uint32_t row = 0, count = blocks[source].data.num_rows(); row < count; ++row) *next++ = {0, {source, row}};
  }
  Refinement(order, blocks).sort(items.span(), rows.size(), 0);
  std::ranges::transform(items.span().first(rows.size()), rows.begin(), &Item::row);
  return rows;
}

}  // namespace velmora
