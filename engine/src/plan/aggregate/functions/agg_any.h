// any(): the first row that reaches a state, even if it is NULL. This is how group columns get into the output. The
// partial form is the chosen value itself, so merging is choosing again.
#pragma once

#include <string>

#include "plan/aggregate/functions/decimal_storage.h"
#include "plan/aggregate/functions/states.h"

namespace velmora {

template <class T>
struct AnyState {
  bool has_value() const { return !isnull && !empty; }

  T value{};
  bool isnull = false;
  bool empty = true;
};

/// Gives every state that is still empty its first row: NULL, or whatever `take(value, row)` stores.
template <class T, class Take>
void take_first_rows(States<AnyState<T>> states, const Column& column, Take take) {
  states.fold({}, [&validity = column.validity(), take](AnyState<T>& state, const auto& rows) {
    if (!state.empty) return;
    state.empty = false;
    state.isnull = validity && !(*validity)[rows.front()];
    if (!state.isnull) take(state.value, rows.front());
  });
}

/// The steps of an any() over an expression. `Core` adds `take(column, states)` and `serializefn`.
template <class Core, class T>
struct AnyOfExpression {
  using State = AnyState<T>;

  static Core from(const ScalarAggref& aggref) { return {{aggref.typ(), first_argument(aggref)}}; }

  Status transfn(const DataBlock& block, States<State> states) const {
    // An argument that no state needs is not computed.
    const auto is_empty = [&](size_t i) { return states[i].empty; };
    if (input->as<Variable>() || std::ranges::any_of(std::views::iota(size_t{0}, states.size()), is_empty)) {
      Core::take(TRY(argument_column(*input, block)), states);
    }
    return {};
  }

  Status combinefn(const DataBlock& block, States<State> states) const {
    check(input->as<Variable>() != nullptr, "the argument of a final any() must be a column reference");
    return transfn(block, states);
  }

  Result<Column> finalfn(States<State> states) const { return static_cast<const Core&>(*this).serializefn(states); }
  Column defaultfn() const { return single_null(ty); }
  std::optional<ColumnType> input_type() const { return ty; }
  ColumnType serialize_type() const { return ty; }

  ColumnType ty = ColumnType::BOOL;
  Expr input;
};

/// Over a fixed-width type. A value of any other type is a panic.
template <ColumnType Input>
struct AggregateAny : AnyOfExpression<AggregateAny<Input>, Native<Input>> {
  using T = Native<Input>;

  static constexpr std::string_view type_name = "AggregateAny";
  static constexpr auto fields() {
    return std::tuple{field("ty", &AggregateAny::ty), field("input", &AggregateAny::input),
                      field("_mark", &AggregateAny::mark)};
  }

  static void take(const Column& column, States<AnyState<T>> states) {
    const Array<T>* values = column.atttype() == Input ? &column.typed_array<Array<T>>() : nullptr;
    take_first_rows(states, column, [values, &column](T& value, size_t row) {
      value = values != nullptr ? (*values)[row] : value_to_native<Input>(*column.value_at(row));
    });
  }

  Column serializefn(States<AnyState<T>> states) const {
    const auto value_of = [](const auto& state) { return state.has_value() ? &state.value : nullptr; };
    return with_declared_type(gather_states<Input>(states, value_of), this->ty);
  }

  Marker<Input> mark{};
};

/// Over DECIMAL. A value of any other type counts as NULL.
struct AggregateDecimalAny : AnyOfExpression<AggregateDecimalAny, DecimalStorage> {
  static constexpr std::string_view type_name = "AggregateDecimalAny";
  static constexpr auto fields() {
    return std::tuple{field("ty", &AggregateDecimalAny::ty), field("input", &AggregateDecimalAny::input)};
  }

  static void take(const Column& column, States<State> states);
  Column serializefn(States<State> states) const;
};

/// Over a BINARY column of the input. A value of any other type counts as NULL.
struct AggregateDynAny {
  using State = AnyState<std::string>;

  static constexpr std::string_view type_name = "AggregateDynAny";
  static constexpr auto fields() {
    return std::tuple{field("ty", &AggregateDynAny::ty), field("in_slot", &AggregateDynAny::in_slot)};
  }

  static AggregateDynAny from(const ScalarAggref& aggref);

  Status transfn(const DataBlock& block, States<State> states) const;
  Status combinefn(const DataBlock& block, States<State> states) const { return transfn(block, states); }
  Column serializefn(States<State> states) const;
  Result<Column> finalfn(States<State> states) const { return with_declared_type(serializefn(states), ty); }
  Column defaultfn() const { return single_null(ty); }
  std::optional<ColumnType> input_type() const { return ty; }
  ColumnType serialize_type() const { return ColumnType::BINARY; }

  ColumnType ty = ColumnType::BINARY;
  uint64_t in_slot = 0;  // counts from 1
};

}  // namespace velmora
