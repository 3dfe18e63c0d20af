// Packed bits, least significant first: the values of BOOL columns, validity (a set bit is not NULL) and selections.
// Everything here works on 64 rows at a time, wherever in a word a slice happens to start.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "column/buffer.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little, "columns are little-endian memory images");

inline constexpr size_t kWordBits = 64;

constexpr size_t words_for_bits(size_t bits) { return bits / kWordBits + (bits % kWordBits != 0 ? 1 : 0); }
constexpr size_t bytes_for_bits(size_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }
/// A word whose lowest `count` bits are set; all of them from 64 on.
constexpr uint64_t low_bits(size_t count) { return count >= kWordBits ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

class MutableBitmap;

/// Immutable bits that know how many of them are clear. Copies and slices share the memory.
class Bitmap {
 public:
  /// Borrowed random access, small enough to stay in registers through a loop.
  struct View {
    const uint64_t* words = nullptr;
    size_t offset = 0;
    bool operator[](size_t index) const {
      return ((words[(offset + index) / kWordBits] >> ((offset + index) % kWordBits)) & 1) != 0;
    }
  };

  Bitmap() = default;
  /// The first `length` bits of `words`, which must hold that many. Later bits are ignored.
  Bitmap(Buffer<uint64_t> words, size_t length);
  Bitmap(const Bitmap&) = default;
  Bitmap(Bitmap&& other) noexcept
      : words_(std::move(other.words_)),
        offset_(std::exchange(other.offset_, 0)),
        length_(std::exchange(other.length_, 0)),
        unset_bits_(std::exchange(other.unset_bits_, 0)) {}
  Bitmap& operator=(Bitmap other) noexcept {
    swap(other);
    return *this;
  }
  ~Bitmap() = default;

  static Bitmap filled(size_t length, bool value);

  /// Word w of the result is `word_at(w)`.
  template <class WordAt>
  static Bitmap from_words(size_t length, WordAt word_at) {
    MutableBuffer<uint64_t> words(words_for_bits(length));
    for (size_t index = 0; uint64_t& word : words) word = word_at(index++);
    return {words.freeze(), length};
  }

  /// Bit i of the result is `predicate(i)`, asked once for each i in order. A branch-free predicate vectorises.
  template <class Predicate>
  static Bitmap from_predicate(size_t length, Predicate predicate) {
    return from_words(length, [&](size_t word) {
      const size_t first = word * kWordBits;
      const size_t count = std::min(kWordBits, length - first);
      uint8_t flags[kWordBits] = {};
      for (size_t bit = 0; bit < count; ++bit) flags[bit] = predicate(first + bit) ? 1 : 0;
      return pack_flags(flags);
    });
  }

  size_t len() const { return length_; }
  size_t unset_bits() const { return unset_bits_; }
  size_t set_bits() const { return length_ - unset_bits_; }
  View view() const { return {words_.data(), offset_}; }
  bool operator[](size_t index) const { return view()[index]; }

  size_t word_count() const { return words_for_bits(length_); }
  /// Bits 64 * index and up; those past the end read as 0.
  uint64_t word(size_t index) const {
    // Shifting twice keeps the count below 64 when the offset is 0. The word after the last is the buffer's slack.
    const uint64_t bits = (words_[index] >> offset_) | (words_[index + 1] << 1 << (kWordBits - 1 - offset_));
    return bits & low_bits(length_ - index * kWordBits);
  }

  /// Calls `visit(i)` for each set bit, in order.
  template <class Visit>
  void for_each_set(Visit visit) const {
    for (size_t index = 0; index < word_count(); ++index) for_each_in_word(word(index), index, visit);
  }
  /// Calls `visit(i)` for each clear bit, in order.
  template <class Visit>
  void for_each_unset(Visit visit) const {
    for (size_t index = 0; unset_bits_ != 0 && index < word_count(); ++index) {
      for_each_in_word(~word(index) & low_bits(length_ - index * kWordBits), index, visit);
    }
  }
  /// The positions of the set bits, ascending.
  Buffer<uint32_t> set_indexes() const;

  /// Panics unless the range lies within the bitmap.
  Bitmap slice(size_t offset, size_t length) const;
  /// Takes the memory over if nobody else holds it, and copies the bits otherwise.
  MutableBitmap into_mut() &&;

 private:
  static uint64_t pack_flags(const uint8_t (&flags)[kWordBits]) {
    uint64_t word = 0;
    for (size_t byte = 0; byte < 8; ++byte) {
      uint64_t eight = 0;
      std::memcpy(&eight, flags + 8 * byte, 8);
      // The product collects the lowest bit of each of the eight bytes in its top byte.
      word |= (eight * 0x0102040810204080 >> 56) << (8 * byte);
    }
    return word;
  }

  template <class Visit>
  static void for_each_in_word(uint64_t bits, size_t index, Visit& visit) {
    for (; bits != 0; bits &= bits - 1) visit(index * kWordBits + static_cast<size_t>(std::countr_zero(bits)));
  }

  void count_unset_bits();
  void swap(Bitmap& other) noexcept;

  Buffer<uint64_t> words_;
  size_t offset_ = 0;  // Below 64: slicing drops whole words from the buffer.
  size_t length_ = 0;
  size_t unset_bits_ = 0;
};

/// The binary operations panic on operands of different lengths.
Bitmap operator&(const Bitmap& left, const Bitmap& right);
Bitmap operator|(const Bitmap& left, const Bitmap& right);
Bitmap operator^(const Bitmap& left, const Bitmap& right);
Bitmap and_not(const Bitmap& left, const Bitmap& right);
Bitmap operator~(const Bitmap& bitmap);

/// Which rows are not NULL. Without a bitmap, all of them.
using Validity = std::optional<Bitmap>;

/// The rows valid on both sides. Shares the bitmap where only one side has one.
Validity combine_validities(const Validity& left, const Validity& right);

/// The same bits from bit 0 of memory that nothing else holds.
Validity copy_bitmap(const Validity& bitmap);

/// Growable bits with one owner.
class MutableBitmap {
 public:
  MutableBitmap() = default;
  MutableBitmap(size_t length, bool value) { extend_constant(length, value); }
  MutableBitmap(MutableBitmap&& other) noexcept
      : words_(std::move(other.words_)), length_(std::exchange(other.length_, 0)) {}
  MutableBitmap& operator=(MutableBitmap&& other) noexcept {
    words_ = std::move(other.words_);
    length_ = std::exchange(other.length_, 0);
    return *this;
  }
  ~MutableBitmap() = default;

  size_t len() const { return length_; }
  bool operator[](size_t index) const { return Bitmap::View{words_.data()}[index]; }
  void set(size_t index, bool value) {
    uint64_t& word = words_[index / kWordBits];
    word = (word & ~(uint64_t{1} << (index % kWordBits))) | (uint64_t{value} << (index % kWordBits));
  }

  void reserve(size_t additional) { words_.reserve(words_for_bits(additional)); }
  void push(bool value) { push_bits(uint64_t{value}, 1); }
  void extend_constant(size_t count, bool value);
  void extend(const Bitmap& bits);

  /// Hands the bits over without copying and leaves this bitmap empty.
  Bitmap freeze() { return {words_.freeze(), std::exchange(length_, 0)}; }

 private:
  friend class Bitmap;

  /// Appends 1 to 64 bits. `bits` is 0 above them.
  void push_bits(uint64_t bits, size_t count) {
    const size_t used = length_ % kWordBits;
    if (used == 0) {
      words_.push(bits);
    } else {
      words_[words_.size() - 1] |= bits << used;
      if (used + count > kWordBits) words_.push(bits >> (kWordBits - used));
    }
    length_ += count;
  }

  MutableBuffer<uint64_t> words_;  // Bits past the length are 0.
  size_t length_ = 0;
};

/// Panics unless `length` rows from `offset` on lie within `total` rows.
void check_range(size_t offset, size_t length, size_t total);

}  // namespace velmora
