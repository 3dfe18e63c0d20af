#include "column/byte_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace velmora {
namespace {

constexpr std::string_view kShortRead = "failed to fill whole buffer";

/// Repeats `transfer(bytes done)`, a read or write system call, until `size` bytes have moved.
template <class Transfer>
Status transfer_all(size_t size, std::string_view no_progress, Transfer transfer) {
  for (size_t done = 0; done < size;) {
    const ssize_t moved = transfer(done);
    if (moved == 0) return internal_error("{}", no_progress);
    if (moved > 0) {
      done += static_cast<size_t>(moved);
    } else if (const int code = errno; code != EINTR) {
      return internal_error("{} (os error {})", std::system_category().message(code), code);
    }
  }
  return {};
}

}  // namespace

Status StringSink::write_all(std::span<const std::byte> bytes) {
  out_->append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return {};
}

Status FileSink::write_all(std::span<const std::byte> bytes) {
  return transfer_all(bytes.size(), "failed to write whole buffer",
                      [&](size_t done) { return ::write(descriptor_, bytes.data() + done, bytes.size() - done); });
}

Status ByteSource::require(uint64_t count, size_t width) {
  if (count <= remaining() / width) return {};
  skip_to_end();
  return internal_error("{}", kShortRead);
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
  return transfer_all(out.size(), kShortRead, [&](size_t done) {
    return ::pread(descriptor_, out.data() + done, out.size() - done, static_cast<off_t>(position + done));
  });
}

}  // namespace velmora
