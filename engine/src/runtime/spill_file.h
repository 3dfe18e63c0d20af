// Temporary files in the data directory, for joins, sorts and aggregations that outgrow their memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace velmora {

/// Sets the directory for spill files, which is /tmp until then. False if the path is not UTF-8 or names nothing.
bool set_engine_datadir(const char* path);

/// A file without a name: it is unlinked as soon as it is open, and vanishes with this object. Reads and writes say
/// where they go, so threads may share it. They block, which for a block's worth of bytes is fine on a worker.
class SpillFile {
 public:
  /// Creates a file that only this user can open, under the first name from `next_name` that is not taken.
  static Result<SpillFile> create(const std::function<std::string()>& next_name);

  SpillFile(SpillFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  SpillFile& operator=(SpillFile other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  ~SpillFile();

  int descriptor() const { return descriptor_; }

  Status write_at(uint64_t offset, std::string_view bytes) const;
  /// Fills all of `bytes`, or fails.
  Status read_at(uint64_t offset, std::span<char> bytes) const;

 private:
  explicit SpillFile(int descriptor) : descriptor_(descriptor) {}

  int descriptor_;
};

}  // namespace velmora
