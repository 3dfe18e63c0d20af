/*
 * Combines, counts, slices and converts packed bits 64 rows at a time. The operators and
 * copy_bitmap read their operands through word(), which shifts a slice's start away, so their
 * results begin at bit 0. Those results go through the constructor, which counts the clear bits
 * once; set_indexes sizes its output by that count and needs it to be exact.
 */
#include "column/bitmap.h"

#include <functional>
#include <numeric>

#include "base/panic.h"
#include "base/simd.h"

namespace velmora {
namespace {

template <class Combine>
Bitmap combine_words(const Bitmap& left, const Bitmap& right, Combine combine) {
  check(left.len() == right.len(), "bitmaps must have the same length");
  return Bitmap::from_words(left.len(), [&](size_t index) { return combine(left.word(index), right.word(index)); });
}

[[gnu::always_inline]] inline size_t count_set_bits(std::span<const uint64_t> words) {
  size_t set = 0;
  for (const uint64_t word : words) set += static_cast<size_t>(std::popcount(word));
  return set;
}

/// The baseline has no instruction that counts bits.
[[VELMORA_TARGET_AVX2]] size_t count_set_bits_avx2(std::span<const uint64_t> words) { return count_set_bits(words); }

}  // namespace

void check_range(size_t offset, size_t length, size_t total) {
  // Subtracting avoids a wrap in offset + length: row 8 plus 2^64 - 1 rows would come to 7 and
  // pass for a total of 10. The first test keeps the subtraction itself from wrapping.
  if (offset > total || length > total - offset) {
    panic("{} rows from row {} are out of range for a length of {}", length, offset, total);
  }
}

Bitmap::Bitmap(Buffer<uint64_t> words, size_t length) : words_(std::move(words)), length_(length) {
  check(word_count() <= words_.size(), "the buffer of a bitmap must cover its length");
  count_unset_bits();
}

Bitmap Bitmap::filled(size_t length, bool value) { return MutableBitmap(length, value).freeze(); }

void Bitmap::count_unset_bits() {
  unset_bits_ = length_;
  // Without rows there may be no words, and front() and back() need one.
  if (length_ == 0) return;
  // Counts the words as they lie in memory, less the bits before the first row and after the last.
  const size_t end = offset_ + length_;
  const std::span words = words_.span().first(words_for_bits(end));
  // With offset 3 and length 70, end is 73: the lowest 3 bits of the first word and all but the
  // lowest 9 of the second are left out. In a single word the two masks cannot overlap, because
  // offset_ is below end.
  const int outside = std::popcount(words.front() & low_bits(offset_)) +
                      std::popcount(words.back() & ~low_bits(end - (words.size() - 1) * kWordBits));
  const size_t set = simd_level() == SimdLevel::Baseline ? count_set_bits(words) : count_set_bits_avx2(words);
  unset_bits_ -= set - static_cast<size_t>(outside);
}

void Bitmap::swap(Bitmap& other) noexcept {
  std::swap(words_, other.words_);
  std::swap(offset_, other.offset_);
  std::swap(length_, other.length_);
  std::swap(unset_bits_, other.unset_bits_);
}

Buffer<uint32_t> Bitmap::set_indexes() const {
  check(length_ <= UINT32_MAX, "row indexes must fit in 32 bits");
  MutableBuffer<uint32_t> indexes(set_bits());
  uint32_t* next = indexes.data();
  const auto append = [&](size_t row) { *next++ = static_cast<uint32_t>(row); };
  for (size_t index = 0; index < word_count(); ++index) {
    const uint64_t bits = word(index);
    // A partial last word never matches, since word() clears the bits past the end, so iota writes
    // only indexes that set_bits() made room for.
    if (bits == low_bits(kWordBits)) {
      std::iota(next, next + kWordBits, static_cast<uint32_t>(index * kWordBits));
      next += kWordBits;
    } else {
      for_each_in_word(bits, index, append);
    }
  }
  return indexes.freeze();
}

Bitmap Bitmap::slice(size_t offset, size_t length) const {
  check_range(offset, length, length_);
  if (length == length_) return *this;
  Bitmap result;
  // From offset_ 10, a slice at row 100 starts at bit 110: one whole word is dropped and the
  // offset becomes 46.
  result.offset_ = (offset_ + offset) % kWordBits;
  result.words_ = words_.slice((offset_ + offset) / kWordBits, words_for_bits(result.offset_ + length));
  result.length_ = length;
  if (unset_bits_ != 0) result.count_unset_bits();
  return result;
}

MutableBitmap Bitmap::into_mut() && {
  Bitmap self = std::move(*this);
  MutableBitmap result;
  if (self.offset_ != 0) {
    result.extend(self);
    return result;
  }
  result.words_ = std::move(self.words_).into_mut();
  // push_bits appends to the last word, so that must be the one holding the last row.
  result.words_.truncate(self.word_count());
  result.length_ = self.length_;
  // push_bits ORs new bits in, so stale ones past the length would show up in rows appended later.
  if (const size_t used = self.length_ % kWordBits; used != 0) result.words_[self.word_count() - 1] &= low_bits(used);
  return result;
}

Bitmap operator&(const Bitmap& left, const Bitmap& right) { return combine_words(left, right, std::bit_and{}); }
Bitmap operator|(const Bitmap& left, const Bitmap& right) { return combine_words(left, right, std::bit_or{}); }
Bitmap operator^(const Bitmap& left, const Bitmap& right) { return combine_words(left, right, std::bit_xor{}); }

Bitmap and_not(const Bitmap& left, const Bitmap& right) {
  return combine_words(left, right, [](uint64_t kept, uint64_t removed) { return kept & ~removed; });
}

Bitmap operator~(const Bitmap& bitmap) {
  // This sets bits past the end, which both the count and word() mask out.
  return Bitmap::from_words(bitmap.len(), [&](size_t index) { return ~bitmap.word(index); });
}

Validity combine_validities(const Validity& left, const Validity& right) {
  if (left && right) return *left & *right;
  return left ? left : right;
}

Validity copy_bitmap(const Validity& bitmap) {
  if (!bitmap) return std::nullopt;
  return Bitmap::from_words(bitmap->len(), [&](size_t index) { return bitmap->word(index); });
}

void MutableBitmap::extend_constant(size_t count, bool value) {
  reserve(count);
  for (size_t done = 0; done < count; done += kWordBits) {
    // 130 rows go in as 64, 64 and 2.
    const size_t step = std::min(kWordBits, count - done);
    push_bits(value ? low_bits(step) : 0, step);
  }
}

void MutableBitmap::extend(const Bitmap& bits) {
  reserve(bits.len());
  for (size_t index = 0; index < bits.word_count(); ++index) {
    push_bits(bits.word(index), std::min(kWordBits, bits.len() - index * kWordBits));
  }
}

}  // namespace velmora
