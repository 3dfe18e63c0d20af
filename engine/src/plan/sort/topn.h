// The first N rows of a stream in sort order, kept in memory.
#pragma once

#include <vector>

#include "plan/sort/sort_buffer.h"

namespace velmora {

class TopNSort {
 public:
  TopNSort(const SortOrder& order, uint64_t limit) : limit_(limit), buffer_(order, limit) {}

  void add(DataBlock block);

  /// Ends the input, and gives the rows that were kept.
  std::vector<SortedBlock> finalize();

 private:
  uint64_t limit_;
  SortBuffer buffer_;
};

}  // namespace velmora
