#include "plan/buckets/bucket_cache.h"

#include <numeric>

#include "base/panic.h"
#include "column/column_merge.h"
#include "runtime/runtime.h"
#include "task/session.h"

namespace velmora {
namespace {

/// An item is written once it holds more rows than this.
constexpr size_t kRecordRows = 4096;
/// With many buckets the records are smaller instead, so that a cache holds about this many rows at most.
constexpr size_t kCacheRows = 64 * kRecordRows;
/// A block of this size that has only one bucket to go to is a record as it is.
constexpr size_t kUncopiedRows = 512;

}  // namespace

BucketCache::CacheItem::CacheItem(std::span<const ColumnType> meta) : columns_(meta.begin(), meta.end()) {}

void BucketCache::CacheItem::append(const BucketRecord& source, const RowIndexes& rows, size_t expected_rows) {
  const bool is_first = hashes_.empty();
  if (is_first) hashes_.reserve(expected_rows);
  std::ranges::transform(rows.rows(), hashes_.grow(rows.size()).data(),
                         [hashes = source.hashes.data()](uint32_t row) { return hashes[row]; });
  for (size_t index = 0; MutableColumn & column : columns_) {
    column.extend_indexed_column(source.block.column(index++), rows);
    // Not before the first rows, which decide the form of a DECIMAL column.
    if (is_first && expected_rows > rows.size()) column.reserve(expected_rows - rows.size());
  }
}

BucketRecord BucketCache::CacheItem::take() { return {hashes_.freeze(), freeze_block(columns_)}; }

BucketCache::BucketCache(ElasticBuckets& buckets, const Session& session) : set_(buckets), session_(session) {
  resize_cache();
}

Async<Status> BucketCache::put(BucketRecord rows, Validity has_key) {
  check(rows.block.num_columns() == 0 || rows.block.num_rows() == rows.rows(), "a block and its keys differ in length");
  if (has_key && has_key->unset_bits() == 0) has_key.reset();
  CO_TRY(add(rows, has_key));
  if (std::exchange(over_limit_, false)) set_.start_rescale(*list_);
  co_return co_await resize_help();
}

Status BucketCache::flush() {
  resize_cache();
  return flush_cache(0);
}

Status BucketCache::add(const BucketRecord& rows, const Validity& has_key) {
  resize_cache();
  if (items_.size() == 1 && !has_key && rows.rows() >= kUncopiedRows) {
    TRY(write(0, rows));
    return {};
  }
  fill_cache(rows, has_key);
  return flush_cache(record_rows_);
}

void BucketCache::fill_cache(const BucketRecord& rows, const Validity& has_key) {
  const size_t count = items_.size();
  const auto for_each_keyed_row = [&](auto visit) {
    const auto visit_row = [&, hashes = rows.hashes.data()](size_t row) {
      visit(row, ElasticBuckets::bucket_of(hashes[row], count));
    };
    if (has_key) return has_key->for_each_set(visit_row);
    for (size_t row = 0, end = rows.rows(); row < end; ++row) visit_row(row);
  };

  // A counting sort of the row numbers, after which each cursor stands at the end of its bucket's rows.
  std::vector<uint32_t> cursors(count);
  for_each_keyed_row([&](size_t, size_t bucket) { ++cursors[bucket]; });
  std::exclusive_scan(cursors.begin(), cursors.end(), cursors.begin(), uint32_t{0});
  MutableBuffer<uint32_t> sorted(rows.rows());
  for_each_keyed_row([&](size_t row, size_t bucket) { sorted[cursors[bucket]++] = static_cast<uint32_t>(row); });

  for (size_t index = 0, begin = 0; index < count; begin = cursors[index++]) {
    const std::span<const uint32_t> share = sorted.span().subspan(begin, cursors[index] - begin);
    if (!share.empty()) items_[index].append(rows, share, record_rows_ + share.size());
  }
}

Status BucketCache::flush_cache(size_t rows_kept) {
  for (size_t index = 0; index < items_.size();) {
    const bool same_items = items_[index].rows() <= rows_kept || TRY(write(index, items_[index].take()));
    index = same_items ? index + 1 : 0;
  }
  return {};
}

Result<bool> BucketCache::write(size_t index, const BucketRecord& record) {
  Bucket& bucket = (*list_)[index];
  const Status written = bucket.write(record);
  if (written) {
    // However low the limit, a bucket of one record is not worth splitting.
    over_limit_ |= set_.is_over_limit(bucket) && bucket.rows() > kRecordRows;
    return true;
  }
  // Writers take no lock on the list. One that a rescale has overtaken finds its bucket read-only.
  if (!resize_cache()) return fail(written.error());
  fill_cache(record, std::nullopt);
  return false;
}

bool BucketCache::resize_cache() {
  std::shared_ptr<BucketList> current = set_.buckets();
  if (current == list_) return false;
  list_ = std::move(current);
  record_rows_ = std::min(kRecordRows, kCacheRows / list_->size());
  over_limit_ = false;
  std::vector<CacheItem> old_items = std::exchange(items_, {});
  while (items_.size() < list_->size()) items_.emplace_back(set_.meta());
  for (CacheItem& item : old_items) {
    if (item.rows() != 0) fill_cache(item.take(), std::nullopt);
  }
  return true;
}

Async<Status> BucketCache::resize_help() {
  const std::shared_ptr<BucketList> parked = set_.old_buckets();
  if (!parked) co_return {};
  for (Bucket& bucket : *parked) {
    while (const auto record = CO_TRY(bucket.read())) {
      CO_TRY(session_.check_canceled());
      CO_TRY(add(*record, std::nullopt));
      co_await YieldIfBusy{};
    }
  }
  over_limit_ = false;  // The end of the rescale deals with what the move has overfilled.
  set_.finish_rescale(*parked);
  co_return {};
}

}  // namespace velmora
