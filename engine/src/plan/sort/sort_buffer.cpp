/*
 * Gathers blocks together with their sort entries until drain sorts them all at once. Raw blocks
 * get their entries on arrival and, once a cutoff is known, lose the rows behind it; blocks that
 * come with entries are kept whole. A drain that yields at least `limit` rows sets the cutoff anew
 * for the blocks that follow.
 */
#include "plan/sort/sort_buffer.h"

#include "plan/sort/sort_common.h"

namespace velmora {

void SortBuffer::add(DataBlock block) {
  if (block.num_rows() != 0) add(without_hopeless_rows(order_.build_radix_sorting_data(std::move(block))));
}

void SortBuffer::add(SortedBlock block) {
  constexpr size_t kSortBytesPerRow = 24;
  const size_t rows = block.data.num_rows();
  if (rows == 0) return;
  rows_ += rows;
  bytes_ += block.data.estimate_mem_size() + block.data.num_columns() * sizeof(Column) + block.entries.size() +
            rows * kSortBytesPerRow;
  blocks_.push_back(std::move(block));
}

// A row that equals the cutoff stays, since a later key may still put it ahead.
SortedBlock SortBuffer::without_hopeless_rows(SortedBlock block) const {
  if (!cutoff_) return block;
  const size_t count = block.data.num_rows();
  std::vector<RowRef> kept;
  for (uint32_t row = 0; row < count; ++row) {
    if (compare_entry_bytes(order_.entry(block, row), cutoff_->data(), cutoff_->size()) <= 0) kept.push_back({0, row});
  }
  if (kept.empty()) return {};
  if (kept.size() == count) return block;
  return order_.reorder_data({&block, 1}, kept);
}

Status SortBuffer::drain(uint64_t count, const std::function<Status(SortedBlock)>& consume) {
  // The buffer is emptied before anything is consumed, so it holds no rows afterwards even if
  // `consume` fails.
  const std::vector<SortedBlock> blocks = std::exchange(blocks_, {});
  rows_ = bytes_ = 0;
  const std::vector<RowRef> sorted = sort_common(order_, blocks, count);
  // A limit of 0 means none, and is ruled out before the subtraction. With a limit of 10 the
  // cutoff comes from sorted[9], so a `count` below 10 teaches nothing.
  if (limit_ != 0 && sorted.size() >= limit_) {
    const auto [source, row] = sorted[limit_ - 1];
    cutoff_ =
        MutableBuffer<uint8_t>(std::span(order_.entry(blocks[source], row), order_.groups().front().size)).freeze();
  }
  for (std::span rest(sorted); !rest.empty(); rest = rest.subspan(std::min(rest.size(), kSortedBlockRows))) {
    TRY(consume(order_.reorder_data(blocks, rest.first(std::min(rest.size(), kSortedBlockRows)))));
  }
  return {};
}

}  // namespace velmora
