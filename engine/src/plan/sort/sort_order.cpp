/*
 * Maps the keys of a plan to byte ranges of the sort entry, and works on blocks by that layout.
 * The constructor fixes the layout and checks it against the plan; build_radix_sorting_data then
 * writes entries for a block, and reorder_data gathers chosen rows along with theirs. Where entry
 * bytes tie but may hide a difference, a group names the key that sort_tied_variant has to compare
 * in full. The keys point into the shared Sort, which must therefore live as long as they do.
 */
#include "plan/sort/sort_order.h"

#include "base/panic.h"
#include "column/column_merge.h"
#include "plan/sort/sort_entry.h"
#include "typ/collation.h"
#include "typ/decimal/decimal.h"

namespace velmora {
namespace {

/// Every row in memory costs this much, whatever its keys hold, so a plan cannot make a block take all memory.
constexpr size_t kMaxEntrySize = 1 << 20;

int sign_of(std::strong_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

// Interval segments hold only whole days, so they always need it. For text and decimals the plan
// decides, and only whether variant_columns is empty matters, not which columns it lists.
bool needs_full_value(const SortItem& item, const Sort& sort) {
  if (item.col_type == ColumnType::INTERVAL) return true;
  return has_native<std::string_view>(item.col_type) && !item.constant_size && !sort.variant_columns.empty();
}

int compare_values(const Column& left, size_t a, const Column& right, size_t b, const Collation* collation) {
  if (left.atttype() == ColumnType::INTERVAL) {
    return sign_of(interval_length(left.as_primitive<MonthDayNano>()[a]) <=>
                   interval_length(right.as_primitive<MonthDayNano>()[b]));
  }
  // At one common scale the stored integers order as the numbers do: with scale 2, 1.05 and 1.50
  // compare as 105 and 150.
  if (left.scaled() != nullptr && right.scaled() != nullptr && left.scaled()->scale() == right.scaled()->scale()) {
    return sign_of(left.scaled()->unscaled()[a] <=> right.scaled()->unscaled()[b]);
  }
  const std::string_view x = left.as_binary()[a];
  const std::string_view y = right.as_binary()[b];
  if (x == y) return 0;
  if (left.atttype() == ColumnType::DECIMAL) return sign_of(Decimal::from_bytes(x) <=> Decimal::from_bytes(y));
  return sign_of(collation != nullptr ? collation->compare(x, y) <=> 0 : x <=> y);
}

}  // namespace

SortOrder::SortOrder(std::shared_ptr<const Sort> sort) : sort_(std::move(sort)) {
  for (const SortItem& item : sort_->sort_columns) {
    check_segment_size(item);
    // Subtracting from the maximum cannot wrap, as entry_size_ never exceeds it, whereas adding a
    // huge prefix_size could.
    check(item.prefix_size <= kMaxEntrySize - entry_size_, "a sort entry holds at most {} bytes", kMaxEntrySize);
    keys_.push_back({&item, item.collation ? Collation::get_collation(*item.collation) : nullptr});

    // A key with a tie breaker closes its group, because later keys may count only after its full
    // value. Segments of 9, 17 and 5 bytes, the second with a tie breaker, give groups at offset 0
    // with 26 bytes and at 26 with 5.
    if (groups_.empty() || groups_.back().tie_breaker) groups_.push_back({.offset = entry_size_});
    groups_.back().size += item.prefix_size;
    if (needs_full_value(item, *sort_)) groups_.back().tie_breaker = keys_.back();
    entry_size_ += item.prefix_size;
  }
  // Without keys there is still one group, of size 0, so that taking the first group is valid.
  if (groups_.empty()) groups_.emplace_back();
  check(entry_size_ == sort_->entry_size, "assertion failed: entry_size is {}, but the keys take {} bytes",
        sort_->entry_size, entry_size_);
}

SortedBlock SortOrder::build_radix_sorting_data(DataBlock block) const {
  MutableBuffer<uint8_t> entries(block.num_rows() * entry_size_);
  for (size_t offset = 0; const auto& [item, collation] : keys_) {
    const Column& column = block.column(item->col_idx);
    // One segment is written for each row of the column, so a longer column would write past the
    // end of the entries.
    check(column.len() == block.num_rows(), "columns of a block must have the same length");
    store_radix_sorting_data(column, *item, collation, entries.data() + offset, entry_size_);
    offset += item->prefix_size;
  }
  return {entries.freeze(), std::move(block)};
}

int SortOrder::sort_tied_variant(const Key& key, const DataBlock& left, size_t a, const DataBlock& right, size_t b) {
  const Column& column = left.columns()[key.item->col_idx];
  // The flags are equal, so if one is NULL both are.
  if (const Validity& validity = column.validity(); validity && !(*validity)[a]) return 0;
  const int order = compare_values(column, a, right.columns()[key.item->col_idx], b, key.collation);
  // Only the order of two values is turned around; NULLs have already returned as equal.
  return key.item->direction == SortDirection::SortbyDesc ? -order : order;
}

SortedBlock SortOrder::reorder_data(std::span<const SortedBlock> sources, std::span<const RowRef> rows) const {
  MutableBuffer<uint8_t> entries(rows.size() * entry_size_);
  uint8_t* out = entries.data();
  // The entries must be written front to back, since each one overwrites what the copy before it
  // spilled. Reading runs past the source entry in the same way.
  for (const auto [source, row] : rows) {
    // A copy of a fixed size is a few instructions; what it takes too much lands on the next entry or in the slack.
    for (size_t at = 0; at < entry_size_; at += kBufferSlack) {
      std::memcpy(out + at, entry(sources[source], row) + at, kBufferSlack);
    }
    out += entry_size_;
  }
  // The first source supplies the column layout, so there must be at least one, even if no rows
  // are asked for.
  DataBlock data = DataBlock::empty(sources.front().data.meta());
  for (size_t position = 0; Column & column : data.columns_mut()) {
    column.merge(rows, column_refs_at(sources, position++, &SortedBlock::data));
  }
  return {entries.freeze(), std::move(data)};
}

}  // namespace velmora
