// The memory under every column: a growable buffer with one owner, which freezes without copying into an immutable
// buffer that any number of arrays and threads share.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace velmora {

/// Bytes that may be read past the end of any buffer, so that kernels can move whole words there. Their content means
/// nothing. The owner of a MutableBuffer that is not empty may also overwrite them.
inline constexpr size_t kBufferSlack = 32;

/// A counted reference to one block of uninitialised memory, aligned for every column value.
class Allocation {
 public:
  Allocation() = default;
  /// Room for at least `count` elements of `width` bytes. Throws std::bad_alloc if there is none.
  Allocation(size_t count, size_t width);
  Allocation(const Allocation& other) : header_(other.header_) {
    if (header_ != nullptr) header_->references.fetch_add(1, std::memory_order_relaxed);
  }
  Allocation(Allocation&& other) noexcept : header_(std::exchange(other.header_, nullptr)) {}
  Allocation& operator=(Allocation other) noexcept {
    std::swap(header_, other.header_);
    return *this;
  }
  ~Allocation() {
    if (header_ != nullptr) release();
  }

  /// Never null: without memory of its own an allocation still has its slack.
  template <class T>
  T* data() const {
    return static_cast<T*>(header_ != nullptr ? static_cast<void*>(header_ + 1) : no_memory_);
  }
  size_t capacity() const { return header_ != nullptr ? header_->capacity : 0; }
  bool is_shared() const { return header_ != nullptr && header_->references.load(std::memory_order_acquire) > 1; }

 private:
  struct alignas(16) Header {
    std::atomic<uint32_t> references;
    size_t capacity;
  };

  void release();

  alignas(Header) static inline std::byte no_memory_[kBufferSlack]{};
  Header* header_ = nullptr;
};

template <class T>
class MutableBuffer;

/// An immutable run of values. Copies and slices share the memory.
template <class T>
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = default;
  Buffer(Buffer&& other) noexcept
      : memory_(std::move(other.memory_)),
        data_(std::exchange(other.data_, other.memory_.template data<T>())),
        size_(std::exchange(other.size_, 0)) {}
  Buffer& operator=(Buffer other) noexcept {
    swap(other);
    return *this;
  }
  ~Buffer() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  const T& operator[](size_t index) const { return data_[index]; }
  std::span<const T> span() const { return {data_, size_}; }

  /// The range must lie within the buffer.
  Buffer slice(size_t offset, size_t length) const { return {memory_, data_ + offset, length}; }

  /// Takes the memory over if nobody else holds it, and copies the values otherwise.
  MutableBuffer<T> into_mut() && {
    Buffer self = std::move(*this);
    if (self.memory_.is_shared() || self.data_ != self.memory_.template data<T>()) return MutableBuffer<T>(self.span());
    return MutableBuffer<T>(std::move(self.memory_), self.size_);
  }

 private:
  friend class MutableBuffer<T>;

  Buffer(Allocation memory, const T* data, size_t size) : memory_(std::move(memory)), data_(data), size_(size) {}

  void swap(Buffer& other) noexcept {
    std::swap(memory_, other.memory_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  Allocation memory_;
  const T* data_ = memory_.data<T>();
  size_t size_ = 0;
};

/// A growable run of values that, unlike std::vector, never initialises what the caller is about to overwrite.
template <class T>
class MutableBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MutableBuffer() = default;
  /// `size` uninitialised values, all of which the caller must write.
  explicit MutableBuffer(size_t size) : MutableBuffer(Allocation(size, sizeof(T)), size) {}
  MutableBuffer(size_t size, T value) : MutableBuffer(size) { std::fill_n(data_, size, value); }
  explicit MutableBuffer(std::span<const T> values) { extend(values); }
  MutableBuffer(MutableBuffer&& other) noexcept { swap(other); }
  MutableBuffer& operator=(MutableBuffer&& other) noexcept {
    MutableBuffer(std::move(other)).swap(*this);
    return *this;
  }
  ~MutableBuffer() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t index) { return data_[index]; }
  const T& operator[](size_t index) const { return data_[index]; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

  /// Makes room for `additional` more values.
  void reserve(size_t additional) {
    if (additional > capacity_ - size_) [[unlikely]]
      reallocate(additional);
  }

  /// Appends `count` uninitialised values and returns them, to be filled before the buffer next grows.
  std::span<T> grow(size_t count) {
    reserve(count);
    return {data_ + std::exchange(size_, size_ + count), count};
  }

  void push(T value) { grow(1)[0] = value; }
  void extend(std::span<const T> values) { std::ranges::copy(values, grow(values.size()).data()); }
  void extend_constant(size_t count, T value) { std::fill_n(grow(count).data(), count, value); }
  void truncate(size_t size) { size_ = std::min(size_, size); }

  /// Hands the values over without copying and leaves this buffer empty.
  Buffer<T> freeze() {
    MutableBuffer self = std::move(*this);
    return {std::move(self.memory_), self.data_, self.size_};
  }

 private:
  friend class Buffer<T>;

  MutableBuffer(Allocation memory, size_t size)
      : memory_(std::move(memory)), size_(size), capacity_(memory_.capacity() / sizeof(T)) {}

  [[gnu::noinline]] void reallocate(size_t additional) {
    // Saturating, so that an absurd request fails in the allocator instead of wrapping into a small one.
    const size_t needed = std::max(size_ + additional, additional);
    MutableBuffer larger(Allocation(std::max(needed, 2 * capacity_), sizeof(T)), size_);
    std::copy_n(data_, size_, larger.data_);
    swap(larger);
  }

  void swap(MutableBuffer& other) noexcept {
    std::swap(memory_, other.memory_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  Allocation memory_;
  T* data_ = memory_.data<T>();
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace velmora
