// The state rows of an aggregation: one per group, holding the states of all aggregates side by side, so that a group
// costs few cache lines. Rows are numbered from 0 and never move.
#pragma once

#include <span>
#include <vector>

#include "plan/aggregate/aggfun.h"

namespace velmora {

struct RowLayout {
  StateLayout row;
  std::vector<size_t> offsets;  // one per aggregate
};

RowLayout stats_layout(std::span<const Aggregate> aggs);

class StatAllocator {
 public:
  /// Borrows the aggregates.
  explicit StatAllocator(std::span<const Aggregate> aggs);
  StatAllocator(const StatAllocator&) = delete;
  StatAllocator& operator=(const StatAllocator&) = delete;
  ~StatAllocator();

  size_t size() const { return size_; }
  size_t offset(size_t aggregate) const { return layout_.offsets[aggregate]; }
  std::byte* row(size_t number) const { return chunks_[number / kChunkRows] + number % kChunkRows * stride_; }

  /// Adds rows with initial states.
  void alloc_multi(size_t count);

 private:
  static constexpr size_t kChunkRows = 512;

  void add_slab();

  /// Calls `visit(StateRows)` for the rows from `first` on, a few at a time.
  void for_rows_from(size_t first, auto visit) const;

  std::span<const Aggregate> aggs_;
  RowLayout layout_;
  size_t stride_;
  std::vector<Allocation> slabs_;
  std::vector<std::byte*> chunks_;  // carved out of the slabs
  size_t size_ = 0;
};

}  // namespace velmora
