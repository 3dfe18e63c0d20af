// The table behind grouping and de-duplication: it numbers the distinct keys of a stream of blocks in the order of
// their first appearance, a block at a time.
#pragma once

#include <span>
#include <vector>

#include "base/log.h"
#include "plan/aggregate/keys/key_coder.h"

namespace velmora {

class KeyTable {
 public:
  /// Valid until the next call on the table.
  struct Lookup {
    std::span<const uint32_t> numbers;   // one per row
    std::span<const uint32_t> new_rows;  // the first row of each new key, ascending
  };

  /// One equality per key column; without any, all rows have the same key. Growth is reported to `logger`.
  KeyTable(std::vector<KeyEquality> equalities, uint64_t slots, Logger logger);

  size_t size() const { return index_.size(); }

  /// `columns` must have `rows` rows each, and the same types at every call.
  Lookup add_groupkeys(std::span<const Column> columns, size_t rows);

 private:
  void make_room(size_t rows);
  void encode(std::span<const Column> columns, size_t rows);
  void groupkey_hash(size_t rows);
  /// `width` is a compile-time constant for the usual narrow keys.
  void place(auto width, size_t rows);

  std::vector<KeyEquality> equalities_;
  std::vector<KeyCoder> coders_;  // made from the first rows, since declared types are not to be trusted
  size_t width_ = 0;              // words per key
  Logger logger_;
  uint64_t seed_ = random_seed();
  HashIndex index_;
  MutableBuffer<uint64_t> keys_;  // key after key, by number

  // Reused from block to block.
  MutableBuffer<uint64_t> words_;  // the first words of all rows, then the second ones, and so on
  MutableBuffer<uint64_t> hashes_;
  MutableBuffer<uint32_t> numbers_;
  MutableBuffer<uint32_t> new_rows_;
};

}  // namespace velmora
