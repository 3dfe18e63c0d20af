/*
 * Hashes the keys of each input block and puts the block with its hashes into a cache over the
 * shared buckets, which is flushed when the input ends.
 */
#include "plan/shuffle/bucketsshuffle.h"

#include "plan/buckets/bucket_cache.h"
#include "plan/frame/declared_types.h"
#include "task/context.h"

namespace velmora {
namespace {

/// Not that of HashShuffle, which has to split each bucket again.
constexpr uint64_t kSeed = 19891211;

}  // namespace

Async<Status> BucketsShuffle::execute(PlanExecuteContext& ctx) const {
  const BlockStream input = ctx.take_input();
  BucketCache cache(*buckets_, *ctx.session);
  while (auto block = CO_TRY(co_await input.next())) {
    // Skipped before the layout check, so an input without columns is accepted as long as it
    // carries no rows.
    if (block->num_rows() == 0) continue;
    check(!buckets_->meta().empty(), "an input layout without columns cannot carry rows");
    CO_TRY(check_declared_types(*block, buckets_->meta(), "the input of an aggregation"));
    Buffer<uint64_t> hashes = CO_TRY(keys().hash(*block, kSeed)).freeze();
    CO_TRY(co_await cache.put({std::move(hashes), *std::move(block)}));
  }
  co_return cache.flush();
}

}  // namespace velmora
