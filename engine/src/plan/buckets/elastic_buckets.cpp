#include "plan/buckets/elastic_buckets.h"

#include <bit>

#include "base/log.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::hashjoin::auto_buckets"};

/// The buckets of a longer list share files, since the descriptors are those of the whole server.
constexpr size_t kMaxFiles = 32;

std::atomic<uint64_t> BUCKET_ID = 0;

std::shared_ptr<BucketList> create_buckets(uint64_t requested) {
  const size_t count = std::bit_ceil(std::min(requested, ElasticBuckets::kMaxBuckets));
  const size_t buckets_per_file = std::max<size_t>(count / kMaxFiles, 1);
  const uint64_t set_id = BUCKET_ID++;
  auto list = std::make_shared<BucketList>();
  list->emplace_back(nullptr);
  std::shared_ptr<BucketFile> file;
  for (size_t index = 1; index < count; ++index) {
    if ((index - 1) % buckets_per_file == 0) {
      file = std::make_shared<BucketFile>(fmt::format("{}_{}.bucket", set_id, index));
    }
    list->emplace_back(file);
  }
  return list;
}

}  // namespace

ElasticBuckets::ElasticBuckets(std::vector<ColumnType> meta, uint64_t count, uint64_t bucket_limit,
                               uint64_t min_buckets)
    : meta_(std::move(meta)), min_buckets_(min_buckets), bucket_limit_(bucket_limit), buckets_(create_buckets(count)) {}

std::shared_ptr<BucketList> ElasticBuckets::buckets() const {
  const std::scoped_lock lock(mutex_);
  return buckets_;
}

std::shared_ptr<BucketList> ElasticBuckets::old_buckets() const {
  const std::scoped_lock lock(mutex_);
  return old_buckets_;
}

void ElasticBuckets::start_rescale(const BucketList& full) {
  const std::scoped_lock lock(mutex_);
  if (old_buckets_ || buckets_.get() != &full || full.size() == kMaxBuckets) return;
  const uint64_t target = std::max<uint64_t>(2 * full.size(), min_buckets_);
  logger.info("scale buckets from {} to {}", full.size(), target);
  old_buckets_ = std::exchange(buckets_, create_buckets(target));
  for (Bucket& bucket : *old_buckets_) bucket.mark_readonly();
}

void ElasticBuckets::finish_rescale(const BucketList& emptied) {
  const std::scoped_lock lock(mutex_);
  if (old_buckets_.get() != &emptied) return;
  // A bucket that is still too large is probably one key, which no number of buckets splits. One that is nearly
  // so counts too, since other writers may still hold some of its rows.
  for (const Bucket& bucket : *buckets_) {
    const uint64_t expected_size = bucket.size() + bucket.size() / 3;
    while (expected_size > bucket_limit_) bucket_limit_ = std::max<uint64_t>(2 * bucket_limit_, 1);
  }
  old_buckets_.reset();
  logger.info("scale buckets completed");
}

}  // namespace velmora
