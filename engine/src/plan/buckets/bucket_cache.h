// One writer's way into a set of buckets. It gathers rows per bucket so that records are large, starts a rescale when
// it has filled a bucket, and between its own blocks helps to move the records of any rescale that is under way.
#pragma once

#include <memory>
#include <vector>

#include "column/mutable_column.h"
#include "plan/buckets/elastic_buckets.h"
#include "runtime/async.h"

namespace velmora {

class Session;

/// After a failure rows have been lost, and the query must end. So they are if the cache is dropped without `flush`.
class BucketCache {
 public:
  /// Both must outlive the cache. Cancelling the session ends a rescale with TaskCancel.
  BucketCache(ElasticBuckets& buckets, const Session& session);

  /// Files the rows by their hashes, which must have good top bits (column/column_hash.h). The block has the set's
  /// column types. Rows that are clear in `has_key` are stored nowhere.
  Async<Status> put(BucketRecord rows, Validity has_key = {});

  /// Writes all that is still gathered, at the end of the writer's input.
  Status flush();

 private:
  /// The rows gathered for one bucket.
  class CacheItem {
   public:
    explicit CacheItem(std::span<const ColumnType> meta);

    size_t rows() const { return hashes_.size(); }
    void append(const BucketRecord& source, const RowIndexes& rows, size_t expected_rows);
    BucketRecord take();

   private:
    MutableBuffer<uint64_t> hashes_;
    std::vector<MutableColumn> columns_;
  };

  Status add(const BucketRecord& rows, const Validity& has_key);
  void fill_cache(const BucketRecord& rows, const Validity& has_key);
  /// Writes the items that hold more than this many rows.
  Status flush_cache(size_t rows_kept);
  /// False if a rescale got in between: the rows are then back in the cache, which has been split anew.
  Result<bool> write(size_t index, const BucketRecord& record);
  /// Follows the set to its current list. False if that has not changed.
  bool resize_cache();
  Async<Status> resize_help();

  ElasticBuckets& set_;
  const Session& session_;
  std::shared_ptr<BucketList> list_;  // What the items are split for.
  std::vector<CacheItem> items_;
  size_t record_rows_ = 0;
  bool over_limit_ = false;
};

}  // namespace velmora
