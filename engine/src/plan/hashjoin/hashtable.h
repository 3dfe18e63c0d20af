// The join hash table of one bucket: its inner rows as whole columns, and chains of row numbers hung from an array of
// slots. Several workers build it side by side. It is immutable afterwards, so probers take no lock.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "plan/buckets/bucket.h"
#include "runtime/async.h"

namespace velmora {

class Session;

class ConcurrentHashTable {
 public:
  /// Link n is that of row n - 1. Link 0 ends every chain, and may be read.
  struct [[gnu::packed, gnu::aligned(4)]] HashTableLink {
    uint64_t hash;
    uint32_t next;
  };

  /// An outer row, and the first link that it has yet to be compared with.
  struct Candidate {
    uint32_t row;
    uint32_t link;
  };

  /// Empties a read-only bucket, whose blocks have the types `meta`. It knows its row count, so the table never grows.
  static Async<Result<std::unique_ptr<const ConcurrentHashTable>>> build(std::span<const ColumnType> meta,
                                                                         Bucket& bucket, size_t workers,
                                                                         const Session& session);

  /// The blocks of the records, one after the other.
  const DataBlock& rows() const { return rows_; }
  const HashTableLink* links() const { return links_.data(); }

  /// Writes, in order, the rows whose chain may hold their hash, and gives their number. `out` has room for all.
  size_t find_candidates(std::span<const uint64_t> hashes, Candidate* out) const;

  uint64_t mem_size() const;

 private:
  /// Allocates, and leaves the slots to be cleared.
  explicit ConcurrentHashTable(size_t rows);

  /// Holds one record at a time.
  Async<Status> fill_alone(std::span<const ColumnType> meta, Bucket& bucket, const Session& session);
  Async<Status> fill_side_by_side(std::span<const ColumnType> meta, Bucket& bucket, size_t workers);

  /// Links the rows from `first_row` on. `kShared` if other threads do the same meanwhile.
  template <bool kShared>
  void put(size_t first_row, std::span<const uint64_t> hashes);

  // A slot holds the first link of its chain in the bits of `link_mask_`. The bits to spare are a tiny Bloom filter of
  // the chain's hashes, which turns most absent keys away without a second cache miss.
  MutableBuffer<uint32_t> slots_;
  uint32_t link_mask_;
  MutableBuffer<HashTableLink> links_;
  DataBlock rows_;
};

}  // namespace velmora
