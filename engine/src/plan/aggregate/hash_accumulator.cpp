/*
 * Keeps one row of aggregate states per group. For each block, put lets find_states number the
 * keys, allocate states for new groups and lay out the addresses, and then runs every aggregate
 * that is not DISTINCT over that layout. The addresses sit in buffers that the next block
 * overwrites, so they hold for one put. Both get and the iterator read through results, which maps
 * output positions to groups.
 */
#include "plan/aggregate/hash_accumulator.h"

#include <array>

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::aggregate::hash_accumulator"};

// Sorting a block's rows by group pays when it leaves long lists, and its room grows with groups times rows.
constexpr size_t kFewGroups = 32;
constexpr size_t kMinRowsPerGroup = 16;
constexpr size_t kMaxSortedRows = 16384;

// Asks for half again as many slots as estimated groups: 1000 groups give 1500. The estimate is
// capped before it is tripled, so the product cannot overflow 64 bits.
uint64_t starting_slots(const AggState& state) {
  return state.group_columns ? std::max<uint64_t>(2, 3 * std::min<uint64_t>(state.numGroups, UINT32_MAX) / 2) : 1;
}

}  // namespace

Accumulator::Accumulator(const AggState& state)
    : state_(state),
      aggs_(state.aggregates()),
      keys_(state.group_keys()),
      table_(keys_.equalities(), starting_slots(state), logger),
      states_(aggs_) {}

Status Accumulator::put(const DataBlock& block) {
  if (block.num_rows() == 0) return {};
  const StateAddrs states = TRY(find_states(block));
  // Only a Final stage merges partial states; the other stages take raw rows.
  const auto step = state_.aggkind == AggSplitKind::Final ? &AggregateFunction::combinefn : &AggregateFunction::transfn;
  for (size_t i = 0; i < aggs_.size(); ++i) {
    if (!aggs_[i]->aggref().distinct) TRY((*aggs_[i].*step)(block, states, states_.offset(i)));
  }
  return {};
}

Result<StateAddrs> Accumulator::find_states(const DataBlock& block) {
  addresses_.truncate(0);
  if (!state_.group_columns) {
    // The first block allocates the one state (1 - 0), and later blocks allocate none (1 - 1).
    states_.alloc_multi(1 - states_.size());
    addresses_.push(states_.row(0));
    return StateAddrs{addresses_.span()};
  }
  const size_t rows = block.num_rows();
  const DataBlock keys = TRY(keys_.evaluate(block));
  const auto [groups, new_rows] = table_.add_groupkeys(keys.columns(), rows);
  // New groups need their states before either layout below asks for the address of their row.
  states_.alloc_multi(new_rows.size());
  note_null_group(keys, groups);
  // The limit follows the block's size, while the groups are all those seen so far: 4096 rows
  // allow 32 groups, but 160 rows only 10. It never exceeds kFewGroups, which is the length of the
  // `ends` array in states_by_group.
  const bool few_groups = states_.size() <= std::min(kFewGroups, rows / kMinRowsPerGroup) && rows <= kMaxSortedRows;
  return few_groups ? states_by_group(groups) : states_by_row(groups);
}

void Accumulator::note_null_group(const DataBlock& keys, std::span<const uint32_t> groups) {
  // Once the NULL group is known the search is over, because a group keeps its number.
  if (null_group_ || keys.num_columns() != 1 || keys.column(0).null_count() == 0) return;
  keys.column(0).validity()->for_each_unset([&](size_t row) { null_group_ = groups[row]; });
}

StateAddrs Accumulator::states_by_row(std::span<const uint32_t> groups) {
  const std::span<std::byte*> addresses = addresses_.grow(groups.size());
  for (size_t row = 0; row < groups.size(); ++row) {
    addresses[row] = states_.row(groups[row]);
    // The aggregates write to these states right after, hence the prefetch for writing.
    __builtin_prefetch(addresses[row], /*rw=*/1, /*locality=*/2);
  }
  return {addresses};
}

StateAddrs Accumulator::states_by_group(std::span<const uint32_t> groups) {
  // The extra cache line keeps the lists from competing for the same cache sets.
  const size_t room = groups.size() + 16;
  member_rows_.truncate(0);
  // Each group gets room for the whole block, so no counting pass is needed. Groups 1, 0, 1 become
  // the list {1} for group 0 and {0, 2} for group 1, each in row order.
  uint32_t* const lists = member_rows_.grow(states_.size() * room).data();
  std::array<uint32_t*, kFewGroups> ends{};
  for (size_t group = 0; group < states_.size(); ++group) ends[group] = lists + group * room;
  for (uint32_t row = 0; const uint32_t group : groups) *ends[group]++ = row++;

  members_.clear();
  for (size_t group = 0; group < states_.size(); ++group) {
    // A group from an earlier block may have no row in this one. It is left out of both lists,
    // which must stay parallel, because a step is never given an empty range.
    if (ends[group] == lists + group * room) continue;
    members_.emplace_back(lists + group * room, ends[group]);
    addresses_.push(states_.row(group));
  }
  return {addresses_.span(), members_};
}

// With 4 groups of which number 1 is the NULL group, positions 0, 1, 2, 3 give groups 0, 2, 3, 1.
size_t Accumulator::group_at(size_t position) const {
  if (!null_group_ || position < *null_group_) return position;
  return position + 1 < states_.size() ? position + 1 : *null_group_;
}

Result<DataBlock> Accumulator::results(size_t first, size_t count) const {
  std::vector<Column> columns;
  // This also happens without group columns, because put returns on an empty block before it
  // allocates the single state.
  if (states_.size() == 0) {
    if (state_.group_columns || state_.aggkind == AggSplitKind::Initial) return DataBlock();
    for (const Aggregate& aggregate : aggs_) columns.push_back(aggregate->defaultfn());
    return DataBlock::from_columns(std::move(columns));
  }
  MutableBuffer<std::byte*> rows(count);
  for (size_t i = 0; i < count; ++i) rows[i] = states_.row(group_at(first + i));
  for (size_t i = 0; i < aggs_.size(); ++i) {
    const AggregateFunction& aggregate = *aggs_[i];
    if (aggregate.aggref().distinct) {
      // A placeholder that keeps column numbers equal to aggregate numbers; merge_and_get puts the
      // real column in its place.
      columns.push_back(Column::from_value(aggregate.aggref().typ(), std::nullopt, count));
    } else if (state_.aggkind == AggSplitKind::Initial) {
      columns.push_back(aggregate.serializefn(rows.span(), states_.offset(i)));
    } else {
      columns.push_back(TRY(aggregate.finalfn(rows.span(), states_.offset(i))));
    }
  }
  return DataBlock::from_columns(std::move(columns));
}

Result<DataBlock> Accumulator::get() const { return results(0, states_.size()); }

AccumulatorIterator Accumulator::iter() const { return AccumulatorIterator(*this); }

// Looks up the other table's group columns, which follow its result column, in this table's keys.
// The lookup may add keys that have no state here, which is why the table is spent afterwards.
Column Accumulator::line_up(const DataBlock& other) {
  if (!state_.group_columns) return other.column(0);
  std::vector<uint32_t> row_of_group(states_.size(), kNullRow);
  if (other.num_rows() != 0) {
    const auto groups = table_.add_groupkeys(other.columns().subspan(1), other.num_rows()).numbers;
    for (uint32_t row = 0; row < groups.size(); ++row) {
      // A key that is new to this table gets a number past the states, and its row is dropped.
      if (groups[row] < row_of_group.size()) row_of_group[groups[row]] = row;
    }
  }
  std::vector<uint32_t> rows(states_.size());
  for (size_t position = 0; position < rows.size(); ++position) {
    rows[position] = row_of_group[group_at(position)];
    check(rows[position] != kNullRow, "a DISTINCT aggregate has received no row for one of the groups");
  }
  return other.column(0).permute(rows);
}

// The leader fixes which groups come out and in which order, and the columns of the other tables
// are permuted to match.
Result<DataBlock> Accumulator::merge_and_get(const AggState& state, Accumulator* main,
                                             std::span<const std::unique_ptr<Accumulator>> distinct) {
  Accumulator& leader = main != nullptr ? *main : *checked_at(distinct, 0);
  DataBlock leading = TRY(leader.get());
  if (leading.num_columns() == 0) return leading;

  std::vector<Column> columns;
  for (size_t next = 0; const Aggregate& aggregate : state.aggregates()) {
    const Accumulator& table = aggregate->aggref().distinct ? *checked_at(distinct, next++) : leader;
    // Without `main` the leader is the first DISTINCT table, and its result is column 0, just as
    // the first aggregate needs. With `main`, the column number is that of the aggregate.
    columns.push_back(&table == &leader ? leading.column(columns.size()) : leader.line_up(TRY(table.get())));
  }
  return DataBlock::from_columns(std::move(columns));
}

std::optional<DataBlock> AccumulatorIterator::next() {
  const size_t groups = table_.states_.size();
  // The test is not >=, so 4096 groups give a full batch, then one without rows, and then the end.
  // With no groups at all, the first call can still return the row of defaults.
  if (position_ > groups) return std::nullopt;
  const size_t first = std::exchange(position_, position_ + kBatchRows);
  DataBlock batch = unwrap(table_.results(first, std::min(kBatchRows, groups - first)));
  return batch.num_columns() != 0 ? std::optional(std::move(batch)) : std::nullopt;
}

}  // namespace velmora
