// The cursor that finds, batch by batch, the pairs of an outer and an inner row whose keys are equal.
#pragma once

#include "plan/hashjoin/hashtable.h"
#include "plan/hashjoin/join_side.h"

namespace velmora {

/// Row `outer[i]` of an outer record beside row `inner[i]` of a table, in the order of the outer rows.
struct RowPairs {
  size_t size() const { return outer.size(); }
  void shrink(const Bitmap& selection);
  void truncate(size_t size);

  MutableBuffer<uint32_t> outer;
  MutableBuffer<uint32_t> inner;
};

class HashTableProber {
 public:
  enum class Matches : uint8_t { All, FirstOfEachRow };

  /// The key images of the two sides, or two nulls if the hash decides.
  struct Images {
    const BinaryArray* outer;
    const BinaryArray* inner;
  };

  /// Borrows all its arguments.
  HashTableProber(const ConcurrentHashTable& table, const KeyedRows& outer, Images images, Matches wanted);

  bool finished() const { return position_ == count_; }

  /// Replaces `pairs` with the next batch, which may be empty. A batch is bounded even if that splits a row's pairs.
  void next(RowPairs& pairs);

  /// Leaves out the pairs still to come of `row`, which was the last outer row of a batch.
  void skip_rest_of(uint32_t row);

 private:
  template <Matches kWanted, class SameKey>
  size_t walk_chains(RowPairs& pairs, SameKey same_key);
  template <class SameKey>
  size_t find_pairs(RowPairs& pairs, SameKey same_key);

  const ConcurrentHashTable& table_;
  std::span<const uint64_t> hashes_;
  Images images_;
  Matches wanted_;
  MutableBuffer<ConcurrentHashTable::Candidate> candidates_;
  size_t count_;
  size_t position_ = 0;
};

}  // namespace velmora
