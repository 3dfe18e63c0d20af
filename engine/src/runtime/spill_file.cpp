/*
 * Creates nameless temporary files in a configurable directory and reads and writes them at
 * explicit offsets. create() tries names until one opens exclusively, then unlinks it, so that
 * only the descriptor keeps the data. Closing it in the destructor lets the system free the space.
 */
#include "runtime/spill_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "base/file_io.h"
#include "base/utf8.h"

namespace velmora {
namespace {

constexpr int kMaxNamesTried = 10'000;

std::mutex data_path_mutex;
std::string DATA_PATH = "/tmp";

std::string data_path() {
  const std::scoped_lock lock(data_path_mutex);
  // Copied under the lock, so a file being created keeps its directory when the setting changes.
  return DATA_PATH;
}

}  // namespace

bool set_engine_datadir(const char* path) {
  struct stat entry{};
  if (!is_utf8(path) || ::stat(path, &entry) != 0) return false;
  const std::scoped_lock lock(data_path_mutex);
  DATA_PATH = path;
  return true;
}

Result<SpillFile> SpillFile::create(const std::function<std::string()>& next_name) {
  const std::string directory = data_path();
  for (int tried = 0; tried < kMaxNamesTried; ++tried) {
    const std::string path = directory + "/" + next_name();
    // O_EXCL, because the names are predictable: a planted link or another server's file must not be opened.
    SpillFile file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.descriptor_ >= 0 && ::unlink(path.c_str()) == 0) return file;
    // A taken name or an interrupted call moves on to the next name. Other errors, such as a
    // missing directory, would only recur.
    if (errno != EEXIST && errno != EINTR) return os_error(errno);
  }
  return os_error(EEXIST);
}

SpillFile::~SpillFile() {
  // A failed open or a moved-from object leaves -1, with nothing to close.
  if (descriptor_ >= 0) ::close(descriptor_);
}

Status SpillFile::write_at(uint64_t offset, std::string_view bytes) const {
  return write_fully_at(descriptor_, offset, std::as_bytes(std::span(bytes)));
}

Status SpillFile::read_at(uint64_t offset, std::span<char> bytes) const {
  return read_fully_at(descriptor_, offset, std::as_writable_bytes(bytes));
}

}  // namespace velmora
