// Where the stream encoding goes to and comes from: memory or a file. Each object has one user at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace velmora {

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  /// Writes all the bytes or fails; what was written before a failure stays.
  virtual Status write_all(std::span<const std::byte> bytes) = 0;
  /// Little-endian.
  Status write_u64(uint64_t value) { return write_all(std::as_bytes(std::span(&value, 1))); }
};

/// Appends to a string, and never fails.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(&out) {}
  Status write_all(std::span<const std::byte> bytes) override;

 private:
  std::string* out_;
};

/// Writes, unbuffered, at the current position of a file that the caller keeps open.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(int descriptor) : descriptor_(descriptor) {}
  Status write_all(std::span<const std::byte> bytes) override;

 private:
  int descriptor_;
};

/// A source knows how much it holds, so that a count read from it can be checked before anything is allocated.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  uint64_t remaining() const { return end_ - position_; }
  void skip_to_end() { position_ = end_; }

  /// Fails with "failed to fill whole buffer", and skips to the end, unless `count` items of `width` bytes remain.
  Status require(uint64_t count, size_t width = 1);
  /// Fills `out`, or fails as `require` does.
  Status read_exact(std::span<std::byte> out);
  /// Little-endian.
  Result<uint64_t> read_u64();

 protected:
  ByteSource(uint64_t start, uint64_t end) : position_(std::min(start, end)), end_(end) {}

 private:
  virtual Status read_at(uint64_t position, std::span<std::byte> out) = 0;

  uint64_t position_;
  uint64_t end_;
};

/// Reads borrowed bytes.
class SliceSource final : public ByteSource {
 public:
  explicit SliceSource(std::string_view bytes) : ByteSource(0, bytes.size()), bytes_(bytes) {}

 private:
  Status read_at(uint64_t position, std::span<std::byte> out) override;

  std::string_view bytes_;
};

/// Reads, unbuffered, the bytes from `start` up to `end` of a file that the caller keeps open. The file's own position
/// is neither used nor moved, so several sources and a sink can share the file.
class FileSource final : public ByteSource {
 public:
  FileSource(int descriptor, uint64_t start, uint64_t end) : ByteSource(start, end), descriptor_(descriptor) {}

 private:
  Status read_at(uint64_t position, std::span<std::byte> out) override;

  int descriptor_;
};

}  // namespace velmora
