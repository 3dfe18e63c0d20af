/*
 * Keeps a single pair of keys and rewrites it in place for each combination of the values that
 * columns may equal. Building appends to the keys column by column; next then gives the range as
 * built, and later calls let advance change it.
 */
#include "plan/indexscan/scan_ranges.h"

#include <algorithm>

namespace velmora {

void ScanRanges::reset() {
  range_.start_key.clear();
  range_.end_key.clear();
  choices_.clear();
  state_ = State::BeforeFirst;
}

void ScanRanges::add_equal_column(std::span<const KeyValue> values) {
  if (values.empty()) return clear();
  // The start key's length is this column's position in both keys, which holds only while they
  // have grown together.
  if (values.size() > 1) choices_.push_back({range_.start_key.size(), values});
  range_.start_key.push_back(values.front());
  range_.end_key.push_back(values.front());
  range_.start_inclusive = range_.end_inclusive = true;
}

void ScanRanges::extend_key(RangeSide side, const KeyValue& value) {
  (side == RangeSide::Start ? range_.start_key : range_.end_key).push_back(value);
}

void ScanRanges::set_inclusive(RangeSide side, bool inclusive) {
  (side == RangeSide::Start ? range_.start_inclusive : range_.end_inclusive) = inclusive;
}

const OneScanRange* ScanRanges::next() {
  const bool has_next = state_ == State::BeforeFirst || (state_ == State::Reading && advance());
  state_ = has_next ? State::Reading : State::Exhausted;
  return has_next ? &range_ : nullptr;
}

bool ScanRanges::is_at_last() const {
  // Only where every choice has come to its last value does `advance` find no further range.
  return state_ == State::Exhausted ||
         (state_ == State::Reading && std::ranges::all_of(choices_, [](const Choice& choice) {
            return choice.current + 1 >= choice.values.size();
          }));
}

bool ScanRanges::advance() {
  // Counts like an odometer with its first wheel fastest: {1, 2} and {5, 6} give (1, 5), (2, 5),
  // (1, 6), (2, 6). A wheel that wraps to 0 carries into the next.
  for (auto& [column, values, current] : choices_) {
    current = (current + 1) % values.size();
    range_.start_key[column] = range_.end_key[column] = values[current];
    if (current != 0) return true;
  }
  return false;
}

}  // namespace velmora
