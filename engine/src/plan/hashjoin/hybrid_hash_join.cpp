/*
 * Runs the phases of a join over pairs of buckets with the same number. Builders file inner rows
 * through caches of their own; then the bucket count is final, and the outer side is given the
 * same one. Probers stream outer rows against the table of bucket 0, wait for one another at the
 * barrier, and draw the other bucket numbers from an atomic counter. The barrier is needed because
 * a spilled outer bucket is complete only when the last prober has flushed its cache.
 */
#include "plan/hashjoin/hybrid_hash_join.h"

#include "base/log.h"
#include "plan/buckets/bucket_cache.h"
#include "runtime/elapsed.h"
#include "runtime/runtime.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::hashjoin::algorithm"};

/// While the outer input lasts, its bucket 0 is probed whenever it holds more rows than this.
constexpr uint64_t kBucket0Backlog = 8196;

/// Takes records out of an outer bucket until it is empty.
Async<Status> probe_hashtable(const ConcurrentHashTable& table, Bucket& bucket, HJProbeMethods& methods) {
  while (auto record = CO_TRY(bucket.read())) {
    CO_TRY(methods.session().check_canceled());
    // No validity goes with a stored record, since `split_and_probe_bucket0` deals with keyless
    // rows before it files the others.
    CO_TRY(co_await methods.probe(table, {*std::move(record), std::nullopt}));
  }
  co_return {};
}

}  // namespace

// The sides keep references to the description and to `key_`, and the inner buckets take their
// types from `inner_`. Members are initialized in the order of their declaration, so that order
// has to stay.
HybridHashJoin::HybridHashJoin(std::shared_ptr<const HashJoinState> state, uint64_t bucket_count, size_t concurrency)
    : state_(std::move(state)),
      concurrency_(concurrency),
      key_(*state_),
      outer_(*state_, key_, VarKind::OuterVar),
      inner_(*state_, key_, VarKind::InnerVar),
      inner_buckets_(inner_.meta(), bucket_count, kBucketLimit, concurrency) {}

Async<Status> HybridHashJoin::build(uint64_t worker, BlockStream input, std::span<const Collation* const> collations,
                                    const PlanExecuteContext& ctx) {
  logger.info("worker {} start building inner buckets...", worker);
  BucketCache cache(inner_buckets_, *ctx.session);
  while (const auto block = CO_TRY(co_await input.next())) {
    if (block->num_rows() == 0) continue;
    KeyedRows rows = CO_TRY(inner_.make_record(*block, collations, scalar_params(ctx.params)));
    CO_TRY(co_await cache.put(std::move(rows.record), std::move(rows.has_key)));
  }
  CO_TRY(cache.flush());
  logger.info("worker {} complete the building of inner buckets!", worker);
  co_return {};
}

Async<Status> HybridHashJoin::prepare_probe_once(const Session& session) {
  // Splitting may have raised the inner bucket count above the one first planned. It is read after
  // the last builder is done, because equal keys must get the same bucket number on both sides.
  outer_buckets_.emplace(outer_.meta(), inner_buckets_.bucket_count(), ElasticBuckets::kNoLimit, concurrency_);
  hash_table_ = CO_TRY(co_await build_hashtable(inner_buckets_.buckets()->front(), concurrency_, session));
  co_return {};
}

Async<Result<HybridHashJoin::Table>> HybridHashJoin::build_hashtable(Bucket& bucket, size_t workers,
                                                                     const Session& session) const {
  // The table's build expects a read-only bucket, so no writer may be left by now.
  bucket.mark_readonly();
  Table table = CO_TRY(co_await ConcurrentHashTable::build(inner_.meta(), bucket, workers, session));
  logger.debug("build hash table for bucket, size: {}", table->mem_size());
  co_return table;
}

Async<Status> HybridHashJoin::probe(uint64_t worker, BlockStream input, HJProbeMethods& methods, ProbeBarrier barrier) {
  const size_t bucket_count = inner_buckets_.bucket_count();
  if (bucket_count == 1) {
    CO_TRY(co_await probe_hashtable_with_stream(std::move(input), methods));
  } else {
    CO_TRY(co_await split_and_probe_bucket0(std::move(input), methods));
  }
  if (!co_await barrier.wait()) co_return {};

  const auto start = Clock::now();
  // The counter starts at 1, so exactly one prober draws 1 and frees the table of bucket 0, which
  // nobody here reads after the barrier. With four buckets and three probers, the first draws are
  // 1, 2 and 3, and a later draw of 4 or more ends a prober's loop.
  size_t index = next_bucket_++;
  if (index == 1) hash_table_.reset();
  for (; index < bucket_count; index = next_bucket_++) {
    logger.info("worker {}, start handle bucket-{}...", worker, index);
    if (const Status joined = co_await join_spilled_bucket(index, methods); !joined) {
      next_bucket_ += bucket_count;  // The result is lost, so the others need not start on more buckets.
      co_return joined;
    }
    logger.info("worker {} complete bucket-{}!", worker, index);
  }
  logger.info("worker {} probe done, time cost: {}", worker, elapsed_since(start));
  co_return {};
}

Async<Status> HybridHashJoin::probe_hashtable_with_stream(BlockStream input, HJProbeMethods& methods) const {
  while (const auto block = CO_TRY(co_await input.next())) {
    if (block->num_rows() == 0) continue;
    KeyedRows rows = CO_TRY(methods.key(*block));
    // The validity travels with the rows here, so they need no separate call of `emit_keyless`.
    CO_TRY(co_await methods.probe(*hash_table_, std::move(rows)));
  }
  co_return {};
}

Async<Status> HybridHashJoin::split_and_probe_bucket0(BlockStream input, HJProbeMethods& methods) {
  BucketCache cache(*outer_buckets_, methods.session());
  Bucket& bucket0 = outer_buckets_->buckets()->front();
  while (const auto block = CO_TRY(co_await input.next())) {
    if (block->num_rows() == 0) continue;
    KeyedRows rows = CO_TRY(methods.key(*block));
    // This has to come before the rows are moved into the cache.
    CO_TRY(co_await methods.emit_keyless(rows));
    CO_TRY(co_await cache.put(std::move(rows.record), std::move(rows.has_key)));
    if (bucket0.rows() > kBucket0Backlog) CO_TRY(co_await probe_hashtable(*hash_table_, bucket0, methods));
  }
  // Slower probers still write to bucket 0, and each empties it after its own last write.
  CO_TRY(cache.flush());
  co_return co_await probe_hashtable(*hash_table_, bucket0, methods);
}

Async<Status> HybridHashJoin::join_spilled_bucket(size_t index, HJProbeMethods& methods) const {
  Bucket& inner = (*inner_buckets_.buckets())[index];
  Bucket& outer = (*outer_buckets_->buckets())[index];
  outer.mark_readonly();
  // One worker is enough, as the other probers are busy with buckets of their own. The table lives
  // until the outer bucket has been probed.
  const Table table = CO_TRY(co_await build_hashtable(inner, 1, methods.session()));
  co_return co_await probe_hashtable(*table, outer, methods);
}

}  // namespace velmora
