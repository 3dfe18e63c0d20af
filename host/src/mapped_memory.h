// Memory straight from the system, which gets it back the moment it is freed.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

namespace velmora::host {

/// Every failure is an exception.
class MappedMemory {
 public:
  /// Zeros, which cost nothing until they are touched.
  explicit MappedMemory(size_t size);
  /// The content of a file, read-only.
  explicit MappedMemory(const std::filesystem::path& file);
  MappedMemory(MappedMemory&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}
  ~MappedMemory();

  char* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  std::string_view text() const { return {data(), size()}; }

  /// Asks for huge pages, which spare a scan most of its address translations.
  void prefer_huge_pages() const;
  /// Lets go of the memory behind a part of a file; it is read again if needed.
  void evict(std::string_view part) const;

 private:
  std::span<char> bytes_;
};

}  // namespace velmora::host
