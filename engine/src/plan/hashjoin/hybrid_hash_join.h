// What the node and the workers of one execution of a hash join share.
//
// Both inputs are split into the same buckets. Bucket 0 stays in memory and is joined while the outer rows stream in;
// then the probers share out the spilled buckets, and each joins its own. An inner side that fits in memory has only
// bucket 0, and no outer row is stored.
//
// The steps never overlap: `build` on every builder, `prepare_probe_once` on the node, `probe` on every prober.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "plan/buckets/elastic_buckets.h"
#include "plan/hashjoin/probe_barrier.h"
#include "plan/hashjoin/probe_methods.h"

namespace velmora {

class HybridHashJoin {
 public:
  /// The bytes of inner rows in one bucket above which the buckets are split further.
  static constexpr uint64_t kBucketLimit = 40 << 20;

  HybridHashJoin(std::shared_ptr<const HashJoinState> state, uint64_t bucket_count, size_t concurrency);

  const JoinSide& outer() const { return outer_; }
  const JoinSide& inner() const { return inner_; }

  /// Files one builder's share of the inner rows, keyed under `collations`, one for each hash clause.
  Async<Status> build(uint64_t worker, BlockStream input, std::span<const Collation* const> collations,
                      const PlanExecuteContext& ctx);

  Async<Status> prepare_probe_once(const Session& session);

  /// Joins one prober's share of the outer rows, and then spilled buckets for as long as there are any. If another
  /// prober has failed, this one stops early with success: the cause is the other's to report.
  Async<Status> probe(uint64_t worker, BlockStream input, HJProbeMethods& methods, ProbeBarrier barrier);

 private:
  using Table = std::unique_ptr<const ConcurrentHashTable>;

  /// Empties the bucket.
  Async<Result<Table>> build_hashtable(Bucket& bucket, size_t workers, const Session& session) const;
  Async<Status> probe_hashtable_with_stream(BlockStream input, HJProbeMethods& methods) const;
  Async<Status> split_and_probe_bucket0(BlockStream input, HJProbeMethods& methods);
  Async<Status> join_spilled_bucket(size_t index, HJProbeMethods& methods) const;

  const std::shared_ptr<const HashJoinState> state_;
  const size_t concurrency_;
  const JoinKey key_;
  const JoinSide outer_;
  const JoinSide inner_;

  ElasticBuckets inner_buckets_;
  std::optional<ElasticBuckets> outer_buckets_;
  Table hash_table_;  // That of bucket 0.
  std::atomic<size_t> next_bucket_ = 1;
};

}  // namespace velmora
