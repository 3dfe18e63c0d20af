/*
 * Holds the arena's slower paths: growth by new buckets, and a reset that runs the destructors
 * before their memory is handed out again.
 */
#include "base/scope.h"

#include <algorithm>

namespace velmora {

std::string_view Scope::copy(std::string_view bytes) {
  const std::span<char> room = allocate_array<char>(bytes.size());
  std::ranges::copy(bytes, room.begin());
  return {room.data(), room.size()};
}

void Scope::reset() {
  run_cleanups();
  if (buckets_.size() > 1) buckets_.erase(buckets_.begin(), buckets_.end() - 1);
  newest_.free = newest_size_;
  inline_.free = kInlineBytes;
}

void* Scope::take_from_new_bucket(size_t size, size_t alignment) {
  // Doubling gives 256, 512, 1024 and so on, which keeps the last bucket the largest, as reset()
  // relies on. Adding the alignment leaves room for padding.
  const size_t bytes = std::max({kFirstBucketBytes, 2 * newest_size_, size + alignment});
  newest_ = {buckets_.emplace_back(std::make_unique_for_overwrite<std::byte[]>(bytes)).get(), bytes};
  newest_size_ = bytes;
  return newest_.take(size, alignment);
}

void Scope::run_cleanups() {
  for (; !cleanups_.empty(); cleanups_.pop_back()) cleanups_.back().destroy(cleanups_.back().object);
}

}  // namespace velmora
