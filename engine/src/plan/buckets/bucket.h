// One share of a stream of rows that was split by the hash of a key, held in memory or in a spill file.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "column/datablock.h"
#include "runtime/spill_file.h"

namespace velmora {

/// Rows with the hash of each one's key: what buckets store. The block may have no columns.
struct BucketRecord {
  size_t rows() const { return hashes.size(); }

  Buffer<uint64_t> hashes;
  DataBlock block;
};

/// A spill file that one or several buckets append their records to, from any thread. The first write creates it.
class BucketFile {
 public:
  /// Where a record lies.
  struct Extent {
    uint64_t offset;
    uint64_t size;
    uint64_t rows;
  };

  /// The file's name is `path`, a hyphen and the first number that is free.
  explicit BucketFile(std::string path) : path_(std::move(path)) {}

  Result<Extent> append(const BucketRecord& record);
  Result<BucketRecord> read(const Extent& extent) const;

 private:
  Result<uint64_t> reserve(uint64_t size);

  const std::string path_;
  std::mutex mutex_;
  std::optional<SpillFile> file_;
  uint64_t end_ = 0;
};

/// Any number of threads may write and read at once. Reading takes a record out, so each goes to exactly one reader.
class Bucket {
 public:
  /// Without a file the records stay in memory.
  explicit Bucket(std::shared_ptr<BucketFile> file) : spilled_(file != nullptr), file_(std::move(file)) {}

  /// Fails once the bucket is read-only. After a failure the bucket is as it was.
  Status write(const BucketRecord& record);
  /// Nothing when no record is left. A read-only bucket then lets go of its file.
  Result<std::optional<BucketRecord>> read();
  /// A write that overlaps this call either comes before it or fails.
  void mark_readonly();

  bool spilled() const { return spilled_; }
  /// The rows written and not yet read.
  uint64_t rows() const { return rows_; }
  /// The bytes ever written.
  uint64_t size() const { return size_; }

 private:
  using Lock = std::unique_lock<std::mutex>;

  Status check_writable() const;

  const bool spilled_;
  std::atomic<uint64_t> rows_ = 0;
  std::atomic<uint64_t> size_ = 0;

  std::mutex mutex_;  // Never held during file I/O.
  std::shared_ptr<BucketFile> file_;
  std::deque<BucketFile::Extent> extents_;
  std::vector<BucketRecord> blocks_;
  bool writable_ = true;
};

}  // namespace velmora
