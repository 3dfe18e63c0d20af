/*
 * Lays the aggregates' states out in rows and carves the rows from slabs. The layout is fixed on
 * construction; alloc_multi then adds slabs until the new rows fit and initialises them, and the
 * destructor ends the states. Both walk the rows through for_rows_from, which hands out pointers
 * in batches.
 */
#include "plan/aggregate/stats_allocator.h"

#include <array>

namespace velmora {
namespace {

size_t round_up(size_t size, size_t align) { return (size + align - 1) / align * align; }

}  // namespace

RowLayout stats_layout(std::span<const Aggregate> aggs) {
  RowLayout layout;
  for (const Aggregate& aggregate : aggs) {
    const StateLayout state = aggregate->state_layout();
    // States of 4 and 8 bytes, aligned to their size, get offsets 0 and 8 and a row size of 16.
    layout.offsets.push_back(round_up(layout.row.size, state.align));
    layout.row = {std::max(layout.row.align, state.align), layout.offsets.back() + state.size};
  }
  return layout;
}

void StatAllocator::for_rows_from(size_t first, auto visit) const {
  std::array<std::byte*, 128> rows;
  while (first < size_) {
    // 300 rows are visited as 128, 128 and 44.
    const size_t count = std::min(rows.size(), size_ - first);
    for (size_t i = 0; i < count; ++i) rows[i] = row(first++);
    visit(StateRows(rows.data(), count));
  }
}

StatAllocator::StatAllocator(std::span<const Aggregate> aggs)
    : aggs_(aggs), layout_(stats_layout(aggs)), stride_(round_up(layout_.row.size, layout_.row.align)) {}

StatAllocator::~StatAllocator() {
  if (std::ranges::none_of(aggs_, &AggregateFunction::need_deinit)) return;
  for_rows_from(0, [&](StateRows rows) {
    for (size_t i = 0; i < aggs_.size(); ++i) aggs_[i]->deinit_state(rows, offset(i));
  });
}

// Slabs double up to one huge page, so that few groups take little memory and many take few page faults.
void StatAllocator::add_slab() {
  constexpr size_t kSlabBytes = 2 << 20;
  const size_t chunk_bytes = kChunkRows * stride_;
  // With a stride of 64 a chunk takes 32 KiB, so slabs have 1, 1, 2, 4 and so on up to 64 chunks.
  // The inner maximum avoids a division by zero when rows are empty, the outer one gives rows over
  // 4 KiB a chunk at a time.
  const size_t count = std::max<size_t>(1, std::min(chunks_.size(), kSlabBytes / std::max<size_t>(chunk_bytes, 1)));
  std::byte* const slab = slabs_.emplace_back(count * kChunkRows, std::max<size_t>(stride_, 1)).data<std::byte>();
  for (size_t chunk = 0; chunk < count; ++chunk) chunks_.push_back(slab + chunk * chunk_bytes);
}

void StatAllocator::alloc_multi(size_t count) {
  while (chunks_.size() * kChunkRows < size_ + count) add_slab();
  // size_ is raised before the walk, which reads it as its end, so exactly the new rows are
  // initialised.
  for_rows_from(std::exchange(size_, size_ + count), [&](StateRows rows) {
    for (size_t i = 0; i < aggs_.size(); ++i) aggs_[i]->init_state(rows, offset(i));
  });
}

}  // namespace velmora
