// A stream of rows split by the hash of a key into buckets that can be processed one by one: bucket 0 in memory, the
// others in spill files. While it is being filled, the set grows to more buckets when one gets too large.
//
// Each writer goes through a BucketCache of its own. Once all have flushed, readers take `buckets()`, and for each
// bucket call `mark_readonly` and then `read` until it gives nothing.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "plan/buckets/bucket.h"

namespace velmora {

using BucketList = std::deque<Bucket>;

/// Thread-safe.
class ElasticBuckets {
 public:
  static constexpr int kMaxBucketBits = 10;
  static constexpr uint64_t kMaxBuckets = 1 << kMaxBucketBits;
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  /// The bucket among `count` of a hash. It depends on the top bits only, which leaves the others to hash tables.
  static size_t bucket_of(uint64_t hash, size_t count) { return (hash >> (64 - kMaxBucketBits)) & (count - 1); }

  /// `count` is rounded up to a power of two, of at most `kMaxBuckets`. A bucket of more than `bucket_limit` bytes
  /// makes the set grow to twice the buckets, or to `min_buckets` if that is more.
  ElasticBuckets(std::vector<ColumnType> meta, uint64_t count, uint64_t bucket_limit, uint64_t min_buckets);

  /// The column types of the stored blocks.
  std::span<const ColumnType> meta() const { return meta_; }
  /// The current list, which a rescale replaces.
  std::shared_ptr<BucketList> buckets() const;
  size_t bucket_count() const { return buckets()->size(); }

 private:
  friend class BucketCache;

  bool is_over_limit(const Bucket& bucket) const { return bucket.size() > bucket_limit_; }

  /// Replaces `full` with a longer list and parks it, read-only, for the writers to move its records. Does nothing if
  /// the set cannot grow, or another writer has got there first.
  void start_rescale(const BucketList& full);
  /// The parked list; null unless a rescale is under way.
  std::shared_ptr<BucketList> old_buckets() const;
  /// For whoever finds the parked list empty. Only the first call counts, so no writer waits on a slower one.
  void finish_rescale(const BucketList& emptied);

  const std::vector<ColumnType> meta_;
  const uint64_t min_buckets_;
  std::atomic<uint64_t> bucket_limit_;

  mutable std::mutex mutex_;
  std::shared_ptr<BucketList> buckets_;
  std::shared_ptr<BucketList> old_buckets_;
};

}  // namespace velmora
