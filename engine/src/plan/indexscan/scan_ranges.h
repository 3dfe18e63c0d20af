// The key ranges that an index scan reads.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "typ/value.h"

namespace velmora {

/// An absent value is NULL, which sorts before all others in an index.
using KeyValue = std::optional<Value>;

/// A key has values for the leading index columns and stands for every entry that begins with them. An empty key leaves
/// its side of the range open.
struct OneScanRange {
  std::vector<KeyValue> start_key;
  std::vector<KeyValue> end_key;
  bool start_inclusive = false;
  bool end_inclusive = false;
};

enum class RangeSide : uint8_t { Start, End };

/// A list of ranges, built column by column and then read once. It has a range for every combination of the values that
/// the columns may equal, so it makes them one at a time. It borrows all values, and keeps its memory when it is reset.
/// A new list has one range, the whole index.
class ScanRanges {
 public:
  /// Starts over with the whole index.
  void reset();
  /// Leaves no range, whatever is added later.
  void clear() { state_ = State::Exhausted; }
  bool empty() const { return state_ == State::Exhausted; }

  /// The next column must equal one of the values. The ranges follow their order, earlier columns changing faster.
  void add_equal_column(std::span<const KeyValue> values);
  /// Appends a value to one key of every range. No equal column may follow.
  void extend_key(RangeSide side, const KeyValue& value);
  void set_inclusive(RangeSide side, bool inclusive);

  /// Null after the last range. Valid until the next call.
  const OneScanRange* next();
  /// Whether `next` has given the last range, or has found none.
  bool is_at_last() const;

 private:
  enum class State : uint8_t { BeforeFirst, Reading, Exhausted };

  /// An equal column with several values, and the one that the current range has.
  struct Choice {
    size_t column;
    std::span<const KeyValue> values;
    size_t current = 0;
  };

  bool advance();

  OneScanRange range_;
  std::vector<Choice> choices_;
  State state_ = State::BeforeFirst;
};

}  // namespace velmora
