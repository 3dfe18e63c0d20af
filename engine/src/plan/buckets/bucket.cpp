// On disk a record is its hashes followed by its block.
#include "plan/buckets/bucket.h"

#include "column/column_spill.h"

namespace velmora {
namespace {

/// More than the counts and markers that the encoding puts around the values of a column.
constexpr size_t kColumnFraming = 64;

// Counts toward a bucket's size in memory; for a file it only sets how much to reserve for the
// string.
uint64_t estimate_mem_size(const BucketRecord& record) {
  return record.hashes.span().size_bytes() + record.block.estimate_mem_size();
}

}  // namespace

Result<BucketFile::Extent> BucketFile::append(const BucketRecord& record) {
  std::string bytes;
  bytes.reserve(estimate_mem_size(record) + kColumnFraming * (record.block.num_columns() + 1));
  StringSink sink(bytes);
  TRY(sink.write_all(std::as_bytes(record.hashes.span())));
  TRY(write_spilled(record.block, sink));
  // The record is encoded before its range is claimed, as the exact size is known only then.
  // Ranges do not overlap, so several writers can write at once outside the lock.
  const uint64_t offset = TRY(reserve(bytes.size()));
  TRY(file_->write_at(offset, bytes));
  return Extent{offset, bytes.size(), record.rows()};
}

Result<uint64_t> BucketFile::reserve(uint64_t size) {
  const std::scoped_lock lock(mutex_);
  if (!file_) {
    uint32_t next_file = 0;
    // The file is created on the first append. Each request for a name gets the next number: the
    // path with -0, then -1.
    file_ = TRY(SpillFile::create([&] { return fmt::format("{}-{}", path_, next_file++); }));
  }
  return std::exchange(end_, end_ + size);
}

Result<BucketRecord> BucketFile::read(const Extent& extent) const {
  MutableBuffer<char> bytes(extent.size);
  TRY(file_->read_at(extent.offset, bytes.span()));
  SliceSource source({bytes.data(), bytes.size()});
  // The hashes have no count on disk, so the extent's row count tells how many to read before the
  // block.
  MutableBuffer<uint64_t> hashes(extent.rows);
  TRY(source.read_exact(std::as_writable_bytes(hashes.span())));
  DataBlock block = TRY(read_spilled(source));
  return BucketRecord{hashes.freeze(), std::move(block)};
}

Status Bucket::write(const BucketRecord& record) {
  Lock lock(mutex_);
  TRY(check_writable());
  if (const std::shared_ptr<BucketFile> file = file_) {
    // The lock is released during disk work. The local pointer keeps the file open meanwhile, and
    // the second check catches a bucket that became read-only in between; the extent is then not
    // recorded.
    lock.unlock();
    const BucketFile::Extent extent = TRY(file->append(record));
    lock.lock();
    TRY(check_writable());
    extents_.push_back(extent);
    size_ += extent.size;
  } else {
    blocks_.push_back(record);
    size_ += estimate_mem_size(record);
  }
  rows_ += record.rows();
  return {};
}

Result<std::optional<BucketRecord>> Bucket::read() {
  std::shared_ptr<BucketFile> file;  // Declared first, so that the file is not closed under the lock.
  Lock lock(mutex_);
  if (!blocks_.empty()) {
    // Blocks in memory go first, the newest before the others, while extents are read in the order
    // in which they were recorded.
    BucketRecord record = std::move(blocks_.back());
    blocks_.pop_back();
    rows_ -= record.rows();
    return record;
  }
  if (extents_.empty()) {
    // An empty bucket that is still writable may receive more, so it keeps its file.
    if (!writable_) file = std::move(file_);
    return std::nullopt;
  }
  const BucketFile::Extent extent = extents_.front();
  extents_.pop_front();
  // The record is taken off the books before it is read, so no other reader gets it, and a failed
  // read does not put it back.
  rows_ -= extent.rows;
  file = file_;
  lock.unlock();
  return file->read(extent);
}

void Bucket::mark_readonly() {
  const Lock lock(mutex_);
  writable_ = false;
}

Status Bucket::check_writable() const {
  if (!writable_) return internal_error("The bucket is marked as read-only, but kv is still written to it.");
  return {};
}

}  // namespace velmora
