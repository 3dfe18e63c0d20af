// The groups of one aggregation worker: folds blocks into their states, and turns the states into result columns.
//
// Results have one column per aggregate: partial states in an Initial stage, and final values otherwise. DISTINCT
// aggregates are left out of the folding, and their columns are NULL.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "plan/aggregate/agg_state.h"
#include "plan/aggregate/keys/key_table.h"
#include "plan/aggregate/stats_allocator.h"

namespace velmora {

class AccumulatorIterator;

class Accumulator {
 public:
  /// Borrows the state.
  explicit Accumulator(const AggState& state);

  /// A block without rows changes nothing.
  Status put(const DataBlock& block);

  /// The results of all groups. Without any group that is a block without columns, or the row of defaults where the
  /// aggregation owes one.
  Result<DataBlock> get() const;
  /// The same in batches.
  AccumulatorIterator iter() const;

  /// The results of an aggregation with DISTINCT aggregates. `main` has the others, if there are any. Each table of
  /// `distinct` computes one of them, in order, followed by any() of every group column. No table may be used again.
  static Result<DataBlock> merge_and_get(const AggState& state, Accumulator* main,
                                         std::span<const std::unique_ptr<Accumulator>> distinct);

 private:
  friend class AccumulatorIterator;

  Result<StateAddrs> find_states(const DataBlock& block);
  void note_null_group(const DataBlock& keys, std::span<const uint32_t> groups);
  StateAddrs states_by_row(std::span<const uint32_t> groups);
  StateAddrs states_by_group(std::span<const uint32_t> groups);

  /// Groups come out in the order of their first rows, but the NULL of a single group column comes last.
  size_t group_at(size_t position) const;
  Result<DataBlock> results(size_t first, size_t count) const;
  /// The first column of another table's results, in the order of this table's groups.
  Column line_up(const DataBlock& other);

  const AggState& state_;
  std::span<const Aggregate> aggs_;
  KeyColumns keys_;
  KeyTable table_;
  StatAllocator states_;  // by the table's key numbers
  std::optional<size_t> null_group_;

  // Reused from block to block.
  MutableBuffer<std::byte*> addresses_;
  MutableBuffer<uint32_t> member_rows_;
  std::vector<std::span<const uint32_t>> members_;
};

class AccumulatorIterator {
 public:
  explicit AccumulatorIterator(const Accumulator& table) : table_(table) {}

  /// Full batches, and then one that is not, even if it has no rows. A result that cannot be computed is a panic.
  std::optional<DataBlock> next();

 private:
  static constexpr size_t kBatchRows = 4096;

  const Accumulator& table_;
  size_t position_ = 0;
};

}  // namespace velmora
