// The set behind Unique and DISTINCT aggregates: keeps the first row of every distinct key.
#pragma once

#include <vector>

#include "plan/aggregate/keys/key_columns.h"
#include "plan/aggregate/keys/key_table.h"

namespace velmora {

class Deduplication {
 public:
  /// In the first `strict_nans` columns a float NaN equals nothing, so every row with one is kept.
  Deduplication(KeyColumns keys, size_t strict_nans, uint64_t size_hint);

  /// Fails if a key expression does.
  Status put(const DataBlock& block);

  /// The keys in the order of their first appearance: one block for each input block that brought new ones.
  std::vector<DataBlock> values() && { return std::move(values_); }

 private:
  KeyColumns keys_;
  KeyTable table_;
  std::vector<DataBlock> values_;
};

}  // namespace velmora
