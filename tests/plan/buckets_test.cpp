/*
 * Fills an ElasticBuckets set from four concurrent writers and checks that the rows read back are
 * exactly those written. numbers builds a block of ids with hashes of their keys, and
 * write_numbers sends such blocks through a BucketCache of its own into the shared set. Afterwards
 * the buckets are sealed, drained and checked against the final bucket count.
 */
#include <unistd.h>

#include <numeric>

#include "column/column_hash.h"
#include "plan/buckets/bucket_cache.h"
#include "runtime/first_failure.h"
#include "support/columns.h"
#include "support/matchers.h"
#include "support/process.h"
#include "task/session.h"

namespace velmora::test {
namespace {

constexpr int32_t kBlockRows = 1000;

/// The numbers from `first` on, each keyed by its remainder.
BucketRecord numbers(int32_t first, int32_t distinct_keys) {
  Cells<int32_t> ids;
  Cells<int32_t> keys;
  for (int32_t id = first; id < first + kBlockRows; ++id) {
    ids.emplace_back(id);
    keys.emplace_back(id % distinct_keys);
  }
  // The hashes come from the keys while the block stores only the ids. One distinct key thus sends
  // all rows to a single bucket.
  MutableBuffer<uint64_t> hashes = initial_hashes(kBlockRows);
  hash_column(int4s(keys), nullptr, hashes.span());
  return {hashes.freeze(), block_of({int4s(ids)})};
}

Async<Status> write_numbers(ElasticBuckets& set, int32_t from, int32_t to, int32_t distinct_keys) {
  const Session session("test");
  BucketCache cache(set, session);
  for (; from < to; from += kBlockRows) CO_TRY(co_await cache.put(numbers(from, distinct_keys)));
  // Flushing comes last, so that rows still held by the cache reach the shared set.
  co_return cache.flush();
}

TEST(Buckets, EveryRowEndsUpOnceInTheBucketOfItsHash) {
  constexpr int32_t kWriters = 4;
  constexpr int32_t kShare = 100'000;
  const struct {
    const char* name;
    uint64_t requested, limit;
    int32_t distinct_keys;
    size_t least_buckets, most_buckets;
  } cases[] = {
      {"in memory", 0, ElasticBuckets::kNoLimit, INT32_MAX, 1, 1},
      {"rounded up", 5, ElasticBuckets::kNoLimit, INT32_MAX, 8, 8},
      {"capped", UINT64_MAX, 0, INT32_MAX, 1024, 1024},
      {"rescaled again and again", 1, 200'000, INT32_MAX, 8, 64},
      {"one hot key", 1, 1'000'000, 1, 4, 256},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const size_t descriptors = open_descriptors(getpid());
    ElasticBuckets set({ColumnType::INT4}, test.requested, test.limit, kWriters);
    std::vector<Async<Status>> writers;
    for (int32_t i = 0; i < kWriters; ++i) {
      writers.push_back(write_numbers(set, i * kShare, (i + 1) * kShare, test.distinct_keys));
    }
    ASSERT_THAT(spawn_and_wait(run_side_by_side(std::move(writers))), IsOk());
    // Exact for the first three cases, such as 5 requested giving 8. Where growth depends on the
    // data and on timing, only a range is required.
    EXPECT_GE(set.bucket_count(), test.least_buckets);
    EXPECT_LE(set.bucket_count(), test.most_buckets);
    EXPECT_LE(open_descriptors(getpid()), descriptors + 32);

    std::vector<int32_t> found;
    const auto buckets = set.buckets();
    for (size_t index = 0; Bucket & bucket : *buckets) {
      bucket.mark_readonly();
      EXPECT_THAT(bucket.write(numbers(0, 1)), FailsWith("The bucket is marked as read-only"));
      while (const auto record = unwrap(bucket.read())) {
        // The final bucket count applies even to rows written before a rescale, so those must have
        // been moved.
        for (const uint64_t hash : record->hashes) ASSERT_EQ(ElasticBuckets::bucket_of(hash, buckets->size()), index);
        std::ranges::copy(record->block.column(0).as_primitive<int32_t>().values(), std::back_inserter(found));
      }
      EXPECT_EQ(bucket.rows(), 0);
      ++index;
    }
    std::vector<int32_t> expected(size_t{kWriters} * kShare);
    std::iota(expected.begin(), expected.end(), 0);
    std::ranges::sort(found);
    EXPECT_TRUE(found == expected);
    // The set still exists here, so draining alone must have released its files.
    EXPECT_EQ(open_descriptors(getpid()), descriptors);
  }
}

}  // namespace
}  // namespace velmora::test
