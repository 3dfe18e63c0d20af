// Rows that wait in memory to be sorted together.
#pragma once

#include <functional>
#include <vector>

#include "plan/sort/sort_order.h"

namespace velmora {

/// With a limit, it learns from each sort which rows can no longer be among the first `limit`, and drops such rows as
/// they arrive.
class SortBuffer {
 public:
  SortBuffer(const SortOrder& order, uint64_t limit) : order_(order), limit_(limit) {}

  void add(DataBlock block);
  void add(SortedBlock block);

  size_t rows() const { return rows_; }
  /// What the rows take, and will take while they are sorted.
  size_t bytes() const { return bytes_; }

  /// Hands the first `count` rows to `consume` in sorted blocks, and empties the buffer.
  Status drain(uint64_t count, const std::function<Status(SortedBlock)>& consume);

 private:
  SortedBlock without_hopeless_rows(SortedBlock block) const;

  const SortOrder& order_;
  uint64_t limit_;
  std::optional<Buffer<uint8_t>> cutoff_;  // the first key group of a row that has `limit` rows at or before it
  std::vector<SortedBlock> blocks_;
  size_t rows_ = 0;
  size_t bytes_ = 0;
};

}  // namespace velmora
