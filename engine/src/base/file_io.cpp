/*
 * Moves whole buffers to and from file descriptors, where one system call may move only a part. A
 * shared loop repeats the call from the point reached and turns a failure, or a call that moves
 * nothing, into an internal error.
 */
#include "base/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace velmora {
namespace {

std::unexpected<Error> short_write_error() { return internal_error("failed to write whole buffer"); }

/// Repeats `transfer(bytes done)`, a read or write system call, until `size` bytes have moved.
template <class Transfer>
Status transfer_all(size_t size, std::unexpected<Error> (*no_progress)(), Transfer transfer) {
  for (size_t done = 0; done < size;) {
    const ssize_t moved = transfer(done);
    if (moved == 0) return no_progress();
    if (moved > 0) {
      // Of 10 bytes, a first call that moves 4 leaves the next to ask for 6 at offset 4. An
      // interrupted call moves nothing and is repeated unchanged.
      done += static_cast<size_t>(moved);
    } else if (errno != EINTR) {
      return os_error(errno);
    }
  }
  return {};
}

}  // namespace

std::unexpected<Error> os_error(int number) {
  return internal_error("{} (os error {})", std::generic_category().message(number), number);
}

std::unexpected<Error> short_read_error() { return internal_error("failed to fill whole buffer"); }

Status write_fully(int descriptor, std::span<const std::byte> bytes) {
  return transfer_all(bytes.size(), short_write_error,
                      [&](size_t done) { return ::write(descriptor, bytes.data() + done, bytes.size() - done); });
}

// Leaves the descriptor's own file position alone, unlike write_fully, which advances it.
Status write_fully_at(int descriptor, uint64_t offset, std::span<const std::byte> bytes) {
  return transfer_all(bytes.size(), short_write_error, [&](size_t done) {
    return ::pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
  });
}

// Reaching the end of the file early is an error, and `out` may then be partly filled.
Status read_fully_at(int descriptor, uint64_t offset, std::span<std::byte> out) {
  return transfer_all(out.size(), short_read_error, [&](size_t done) {
    return ::pread(descriptor, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
  });
}

}  // namespace velmora
