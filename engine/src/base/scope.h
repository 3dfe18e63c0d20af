// An arena for the temporaries of one block of work: decimal digits, keys, byte images.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

/// Serves from an inline area first and touches the heap only when that is full, so an unused Scope costs nothing.
/// Everything handed out dies at reset() or with the Scope. One thread at a time. As a memory resource it can back
/// std::pmr containers.
class Scope final : public std::pmr::memory_resource {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() override { run_cleanups(); }

  /// Uninitialised room for `count` values.
  template <class T>
    requires std::is_trivially_destructible_v<T>
  std::span<T> allocate_array(size_t count) {
    return {static_cast<T*>(do_allocate(count * sizeof(T), alignof(T))), count};
  }

  std::string_view copy(std::string_view bytes);

  /// Constructs a value whose destructor runs at the next reset.
  template <class T, class... Args>
  T& emplace(Args&&... args) {
    T* value = std::construct_at(static_cast<T*>(do_allocate(sizeof(T), alignof(T))), std::forward<Args>(args)...);
    cleanups_.push_back({value, [](void* object) { std::destroy_at(static_cast<T*>(object)); }});
    return *value;
  }

  /// Makes all memory available again. The largest bucket is kept for the next block.
  void reset();

 private:
  static constexpr size_t kInlineBytes = 512;
  static constexpr size_t kFirstBucketBytes = 256;

  /// Memory that is handed out from its end downwards.
  struct Region {
    void* take(size_t size, size_t alignment) {
      if (size > free) return nullptr;
      const size_t padding = (reinterpret_cast<uintptr_t>(start) + free - size) & (alignment - 1);
      if (padding > free - size) return nullptr;
      free -= size + padding;
      return start + free;
    }

    std::byte* start = nullptr;
    size_t free = 0;
  };

  struct Cleanup {
    void* object;
    void (*destroy)(void*);
  };

  void* do_allocate(size_t size, size_t alignment) override {
    if (void* memory = inline_.take(size, alignment)) return memory;
    if (void* memory = newest_.take(size, alignment)) return memory;
    return take_from_new_bucket(size, alignment);
  }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  void* take_from_new_bucket(size_t size, size_t alignment);
  void run_cleanups();

  alignas(std::max_align_t) std::array<std::byte, kInlineBytes> inline_area_;
  Region inline_{inline_area_.data(), kInlineBytes};
  Region newest_;
  size_t newest_size_ = 0;
  std::vector<std::unique_ptr<std::byte[]>> buckets_;  // each at least as large as the one before
  std::vector<Cleanup> cleanups_;
};

}  // namespace velmora
