/*
 * A block passes through four steps: make room in the index, turn the columns into words, hash the
 * words of each row, then find or add each row's key. Words lie column by column while they are
 * encoded and hashed, but stored keys lie whole, one after another, so that a comparison reads one
 * stretch of memory. The returned spans point into buffers that the next block overwrites.
 */
#include "plan/aggregate/keys/key_table.h"

#include "base/panic.h"

namespace velmora {
namespace {

/// Both halves of a full product, so that every bit of the word reaches the top of the result.
uint64_t fold(uint64_t word) {
  // A plain 64-bit product carries low bits upwards only; folding in the upper half lets high bits
  // affect low ones too.
  const auto product = static_cast<unsigned __int128>(word) * 0x9e3779b97f4a7c15;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

template <class T>
std::span<T> reuse(MutableBuffer<T>& buffer, size_t size) {
  // grow returns the added part, so the buffer is emptied first to make that part start at the
  // front.
  buffer.truncate(0);
  return buffer.grow(size);
}

}  // namespace

KeyTable::KeyTable(std::vector<KeyEquality> equalities, uint64_t slots, Logger logger)
    : equalities_(std::move(equalities)), logger_(logger), index_(slots) {}

KeyTable::Lookup KeyTable::add_groupkeys(std::span<const Column> columns, size_t rows) {
  make_room(rows);
  // Coders are made from the first block that has rows, so an empty one must not get as far as
  // encode.
  if (rows == 0) return {};
  encode(columns, rows);
  groupkey_hash(rows);
  switch (width_) {
    case 1: place(std::integral_constant<size_t, 1>(), rows); break;
    case 2: place(std::integral_constant<size_t, 2>(), rows); break;
    case 3: place(std::integral_constant<size_t, 3>(), rows); break;
    default: place(width_, rows);
  }
  return {numbers_.span(), new_rows_.span()};
}

void KeyTable::make_room(size_t rows) {
  const size_t before = index_.slot_count();
  if (!index_.resize_hashtable(rows)) return;
  logger_.info("current hashtable size:{}, unsed:{}, input groupkeys:{}, resize hashtable to {}", before, size(), rows,
               index_.slot_count());
}

void KeyTable::encode(std::span<const Column> columns, size_t rows) {
  while (coders_.size() < equalities_.size()) {
    width_ += coders_.emplace_back(checked_at(columns, coders_.size()), equalities_[coders_.size()]).words_per_value();
  }
  words_.truncate(0);
  for (size_t i = 0; i < coders_.size(); ++i) {
    check(columns[i].len() == rows, "assertion failed: array.len() == hashes.len()");
    coders_[i].encode(columns[i], words_.grow(rows * coders_[i].words_per_value()));
  }
}

void KeyTable::groupkey_hash(size_t rows) {
  const std::span<uint64_t> hashes = reuse(hashes_, rows);
  std::ranges::fill(hashes, seed_);
  for (size_t word = 0; word < width_; ++word) {
    const uint64_t* words = &words_[word * rows];
    // Each word is mixed into the result of the previous ones, so the keys (1, 2) and (2, 1) take
    // different paths.
    for (size_t row = 0; row < rows; ++row) hashes[row] = fold(hashes[row] ^ words[row]) * 0xd6e8feb86659fd93;
  }
}

void KeyTable::place(auto width, size_t rows) {
  // With room for every row to be new, the loop needs no test for it and its pointers stay put.
  const size_t known = size();
  // With 5 known keys of 2 words and 4 rows, the buffer grows from 10 to 18 words; if 2 rows are
  // new, it is cut back to 14 below.
  keys_.grow(rows * width);
  uint64_t* const keys = keys_.data();
  const uint64_t* const words = words_.data();
  uint32_t* const new_rows = reuse(new_rows_, rows).data();
  size_t added = 0;

  const auto equal = [=](size_t row, size_t number) {
    // The differences are gathered without an early exit. At width 0 nothing differs, so all rows
    // share one key.
    uint64_t difference = 0;
    for (size_t word = 0; word < width; ++word) difference |= keys[number * width + word] ^ words[word * rows + row];
    return difference == 0;
  };
  const auto add = [=, &added](size_t row) {
    // The key is stored at once, so that a later row of the same block can match it.
    for (size_t word = 0; word < width; ++word) keys[(known + added) * width + word] = words[word * rows + row];
    new_rows[added++] = static_cast<uint32_t>(row);
  };
  index_.find_or_add(hashes_.span(), reuse(numbers_, rows).data(), equal, add);
  keys_.truncate(size() * width);
  new_rows_.truncate(added);
}

}  // namespace velmora
