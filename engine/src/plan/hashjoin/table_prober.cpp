#include "plan/hashjoin/table_prober.h"

namespace velmora {
namespace {

using Candidate = ConcurrentHashTable::Candidate;

/// A batch grows with the outer record within these bounds, so that one match per row leaves no small remainder.
constexpr size_t kMinBatch = 4096;
constexpr size_t kMaxBatch = 8192;
/// How many candidates ahead the first link of a chain is fetched; the second is fetched half as far ahead.
constexpr size_t kLookahead = 32;

/// Chains longer than this on average, as many inner rows to a key make them, are fetched whole ahead of their turn.
constexpr size_t kLongChain = 3;
constexpr size_t kMaxLinksFetched = 32;

/// Walks `kLookahead` chains in step, so that their cache misses overlap instead of following one another.
void fetch_chains(const ConcurrentHashTable::HashTableLink* links, const Candidate* candidates) {
  std::array<uint32_t, kLookahead> heads;
  std::ranges::transform(candidates, candidates + kLookahead, heads.begin(), &Candidate::link);
  for (size_t step = 0, unfinished = 1; unfinished != 0 && step < kMaxLinksFetched; ++step) {
    unfinished = 0;
    for (uint32_t& link : heads) {
      link = links[link].next;
      __builtin_prefetch(&links[link]);
      unfinished |= link;
    }
  }
}

}  // namespace

void RowPairs::shrink(const Bitmap& selection) {
  if (selection.unset_bits() == 0) return;
  size_t kept = 0;
  selection.for_each_set([&](size_t pair) {
    outer[kept] = outer[pair];
    inner[kept++] = inner[pair];
  });
  truncate(kept);
}

void RowPairs::truncate(size_t size) {
  outer.truncate(size);
  inner.truncate(size);
}

HashTableProber::HashTableProber(const ConcurrentHashTable& table, const KeyedRows& outer, Images images,
                                 Matches wanted)
    : table_(table),
      hashes_(outer.record.hashes.span()),
      images_(images),
      wanted_(wanted),
      candidates_(hashes_.size() + kLookahead),
      count_(table.find_candidates(hashes_, candidates_.data())) {
  if (outer.has_key) {
    const auto is_null = [has_key = outer.has_key->view()](Candidate candidate) { return !has_key[candidate.row]; };
    count_ -= std::ranges::remove_if(candidates_.span().first(count_), is_null).size();
  }
  std::fill_n(candidates_.data() + count_, kLookahead, Candidate{});
}

void HashTableProber::next(RowPairs& pairs) {
  const size_t batch = std::clamp(hashes_.size(), kMinBatch, kMaxBatch);
  pairs.truncate(0);
  pairs.outer.grow(batch);
  pairs.inner.grow(batch);
  size_t found = 0;
  if (images_.outer == nullptr) {
    found = find_pairs(pairs, [](uint32_t, uint32_t) { return true; });
  } else {
    found = find_pairs(pairs, [outer = images_.outer->view(), inner = images_.inner->view()](
                                  uint32_t row, uint32_t other) { return outer[row] == inner[other]; });
  }
  pairs.truncate(found);
}

void HashTableProber::skip_rest_of(uint32_t row) {
  if (!finished() && candidates_[position_].row == row) ++position_;
}

template <class SameKey>
size_t HashTableProber::find_pairs(RowPairs& pairs, SameKey same_key) {
  return wanted_ == Matches::All ? walk_chains<Matches::All>(pairs, same_key)
                                 : walk_chains<Matches::FirstOfEachRow>(pairs, same_key);
}

template <HashTableProber::Matches kWanted, class SameKey>
size_t HashTableProber::walk_chains(RowPairs& pairs, SameKey same_key) {
  const auto* const links = table_.links();
  const uint64_t* const hashes = hashes_.data();
  uint32_t* const outer = pairs.outer.data();
  uint32_t* const inner = pairs.inner.data();
  const size_t room = pairs.size();
  size_t found = 0;
  size_t found_before = 0;  // at the start of the last group of candidates
  for (Candidate *candidate = &candidates_[position_], *end = &candidates_[count_]; candidate != end; ++candidate) {
    if ((candidate - candidates_.data()) % kLookahead == 0 &&
        std::exchange(found_before, found) + kLongChain * kLookahead < found) {
      fetch_chains(links, candidate);
    }
    __builtin_prefetch(&links[candidate[kLookahead].link]);
    __builtin_prefetch(&links[links[candidate[kLookahead / 2].link].next]);
    const uint32_t row = candidate->row;
    const uint64_t hash = hashes[row];
    for (uint32_t link = candidate->link; link != 0; link = links[link].next) {
      if (found == room) [[unlikely]] {
        candidate->link = link;
        position_ = candidate - candidates_.data();
        return found;
      }
      const bool is_match = links[link].hash == hash && same_key(row, link - 1);
      outer[found] = row;
      inner[found] = link - 1;
      found += is_match ? 1 : 0;
      if (kWanted == Matches::FirstOfEachRow && is_match) break;
    }
  }
  position_ = count_;
  return found;
}

}  // namespace velmora
