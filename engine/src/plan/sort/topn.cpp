#include "plan/sort/topn.h"

#include "base/panic.h"

namespace velmora {

void TopNSort::add(DataBlock block) {
  if (limit_ == 0) return;
  buffer_.add(std::move(block));
  // Folding only once as many rows wait as are kept makes the cost per row independent of the limit.
  if (buffer_.rows() / 2 < std::max<uint64_t>(limit_, kSortedBlockRows / 2)) return;
  for (SortedBlock& kept : finalize()) buffer_.add(std::move(kept));
}

std::vector<SortedBlock> TopNSort::finalize() {
  std::vector<SortedBlock> kept;
  unwrap(buffer_.drain(limit_, [&](SortedBlock block) {
    kept.push_back(std::move(block));
    return Status{};
  }));
  return kept;
}

}  // namespace velmora
