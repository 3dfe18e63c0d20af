/*
 * Owns one memory mapping, either zeroed anonymous memory or a file opened for reading, and unmaps
 * it on destruction. Empty bytes_ mean that there is no mapping, as for an empty file.
 */
#include "mapped_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <system_error>

namespace velmora::host {

MappedMemory::MappedMemory(size_t size) {
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address == MAP_FAILED) throw std::bad_alloc();
  bytes_ = {static_cast<char*>(address), size};
}

MappedMemory::MappedMemory(const std::filesystem::path& file) {
  std::error_code error;
  const size_t size = std::filesystem::file_size(file, error);
  if (error) throw std::system_error(error, file.string());
  // mmap refuses a length of 0.
  if (size == 0) return;

  const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), file.string());
  void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  // Saved before close(), which may overwrite errno. The mapping outlasts the descriptor.
  error.assign(errno, std::generic_category());
  close(descriptor);
  if (address == MAP_FAILED) throw std::system_error(error, file.string());
  bytes_ = {static_cast<char*>(address), size};
}

MappedMemory::~MappedMemory() {
  if (!bytes_.empty()) munmap(data(), size());
}

void MappedMemory::prefer_huge_pages() const { madvise(data(), size(), MADV_HUGEPAGE); }

void MappedMemory::evict(std::string_view part) const {
  const size_t offset = part.data() - data();
  // madvise needs an address on a page boundary: with pages of 4096 bytes, offset 5000 has a slack
  // of 904 and the call starts at 4096. Use this on file mappings only, as anonymous memory would
  // lose its content.
  const size_t slack = offset % getpagesize();
  madvise(data() + offset - slack, part.size() + slack, MADV_DONTNEED);
}

}  // namespace velmora::host
