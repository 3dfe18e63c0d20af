// What all aggregate functions share: the walk over a block's rows and their states, the way to the argument column,
// and the way from states to a result column.
#pragma once

#include <array>
#include <ranges>

#include "base/panic.h"
#include "column/mutable_array.h"
#include "plan/aggregate/aggfun.h"
#include "scalar/variable.h"

namespace velmora {

/// The states of one aggregate in a list of state rows.
template <class State>
class States {
 public:
  States(StateAddrs addrs, size_t offset, size_t block_rows = 0)
      : addrs_(addrs), offset_(offset), block_rows_(block_rows) {}

  size_t size() const { return addrs_.rows.size(); }
  State& operator[](size_t index) const { return *reinterpret_cast<State*>(addrs_.rows[index] + offset_); }

  /// Calls `step(state, rows)` until it has been given every valid row of the block; those of one state come in order.
  /// `rows` is a range of row numbers, never empty. A step is written once, as a loop over them that keeps its running
  /// value in a local: that is the tight loop for few groups, and collapses for a range of one row.
  template <class Step>
  void fold(const Validity& validity, Step step) const {
    const States states = *this;  // a local, which no store into a state can alias
    if (validity && validity->unset_bits() != 0) return fold_valid(*validity, step);
    if (!addrs_.members.empty()) {
      for (size_t i = 0; i < size(); ++i) step(states[i], addrs_.members[i]);
    } else if (size() == 1) {
      if (block_rows_ != 0) step(states[0], std::views::iota(size_t{0}, block_rows_));
    } else {
      for (size_t row = 0; row < states.size(); ++row) step(states[row], std::array{row});
    }
  }

 private:
  template <class Step>
  void fold_valid(const Bitmap& validity, Step step) const {
    if (!addrs_.members.empty()) {
      MutableBuffer<uint32_t> valid_rows(block_rows_);
      for (size_t i = 0; i < size(); ++i) {
        size_t count = 0;
        for (const uint32_t row : addrs_.members[i]) {
          valid_rows[count] = row;
          count += validity[row] ? 1 : 0;
        }
        if (count != 0) step((*this)[i], std::span<const uint32_t>(valid_rows.data(), count));
      }
    } else if (size() == 1) {
      if (validity.set_bits() != 0) step((*this)[0], validity.set_indexes().span());
    } else {
      validity.for_each_set([states = *this, &step](size_t row) { step(states[row], std::array{row}); });
    }
  }

  StateAddrs addrs_;
  size_t offset_;
  size_t block_rows_;
};

Status check_state_count(const DataBlock& block, StateAddrs states);

/// Panics if the call has no argument.
const Expr& first_argument(const ScalarAggref& aggref);

/// A column of the block; panics if it is missing, or not as long as the block.
const Column& input_column(const DataBlock& block, size_t index);

/// A plain column reference is read in place, whatever side it names. Anything else is evaluated without parameters.
Result<Column> argument_column(const ScalarNode& input, const DataBlock& block);

inline Column single_null(ColumnType type) { return Column::from_value(type, std::nullopt, 1); }

/// A result under the type that the plan declares. If that is another type, any value but NULL is a panic.
Column with_declared_type(Column column, ColumnType declared);

/// One row per state: `value_of(state)`, an optional.
template <ColumnType Type, class State, class ValueOf>
Column gather_states(States<State> states, ValueOf value_of) {
  MutableArray<Native<Type>> values;
  values.reserve(states.size());
  for (size_t i = 0; i < states.size(); ++i) {
    const auto value = value_of(states[i]);
    value ? values.push(*value) : values.push_null();
  }
  return {Type, values.freeze()};
}

/// The "_mark" of a core: null in JSON, and the name of the argument's type in the debug form.
template <ColumnType Type>
struct Marker {
  friend bool operator==(Marker, Marker) = default;
};

template <ColumnType Type>
struct json::Codec<Marker<Type>> {
  static Status read(const Value& in, Marker<Type>&) {
    if (!in.is(Value::Kind::Null)) return in.invalid_type("unit");
    return {};
  }
  static void write(Writer& out, Marker<Type>) {
    out.is_debug() ? out.symbol(fmt::format("Marker<{}>", Type)) : out.null();
  }
};

}  // namespace velmora
