// BucketsShuffle: writes its input into a shared set of spill buckets so that equal keys land in the same one.
#pragma once

#include <memory>

#include "plan/shuffle/shuffle.h"

namespace velmora {

class ElasticBuckets;

class BucketsShuffle final : public Shuffle {
 public:
  BucketsShuffle(KeyColumns keys, std::shared_ptr<ElasticBuckets> buckets)
      : Shuffle("BucketsShuffle", std::move(keys)), buckets_(std::move(buckets)) {}

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  std::shared_ptr<ElasticBuckets> buckets_;
};

}  // namespace velmora
