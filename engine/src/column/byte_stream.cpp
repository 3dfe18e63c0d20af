/*
 * Moves bytes to and from strings and files. Reads pass through require, which compares the
 * request with the bytes left before read_at runs, so read_at can take its range as given.
 */
#include "column/byte_stream.h"

#include <algorithm>

#include "base/file_io.h"

namespace velmora {

Status StringSink::write_all(std::span<const std::byte> bytes) {
  out_->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return {};
}

Status FileSink::write_all(std::span<const std::byte> bytes) { return write_fully(descriptor_, bytes); }

Status ByteSource::require(uint64_t count, size_t width) {
  // Dividing avoids an overflow in count * width: with 20 bytes left and a width of 8, 2 items
  // pass and 3 fail.
  if (count <= remaining() / width) return {};
  skip_to_end();
  return short_read_error();
}

Status ByteSource::read_exact(std::span<std::byte> out) {
  TRY(require(out.size()));
  TRY(read_at(position_, out));
  position_ += out.size();
  return {};
}

Result<uint64_t> ByteSource::read_u64() {
  uint64_t value = 0;
  TRY(read_exact(std::as_writable_bytes(std::span(&value, 1))));
  return value;
}

Status SliceSource::read_at(uint64_t position, std::span<std::byte> out) {
  std::ranges::copy(std::as_bytes(std::span(bytes_).subspan(position, out.size())), out.data());
  return {};
}

Status FileSource::read_at(uint64_t position, std::span<std::byte> out) {
  return read_fully_at(descriptor_, position, out);
}

}  // namespace velmora
