// sum() over integers and floats. Integer sums are wider than their input and wrap; floats are added in row order.
#pragma once

#include "plan/aggregate/functions/decimal_builder.h"
#include "plan/aggregate/functions/partial_states.h"

namespace velmora {

// `value` takes no part in deducing Sum, so a narrower integer is widened before the addition.
template <class Sum>
Sum add_to_sum(Sum sum, std::type_identity_t<Sum> value) {
  if constexpr (std::is_floating_point_v<Sum>) {
    return sum + value;
  } else {
    // Stores the wrapped result even on overflow, so the returned flag can be ignored: for a
    // signed 64-bit sum the largest value plus 1 gives the smallest.
    __builtin_add_overflow(sum, value, &sum);
    return sum;
  }
}

template <class Sum, class T>
Sum add_rows(Sum sum, const T* values, const auto& rows) {
  for (const size_t row : rows) sum = add_to_sum(sum, values[row]);
  return sum;
}

// `empty` tells a sum of 0 from no input at all, which gives NULL. The image of this state is the
// partial form.
template <class Sum>
struct SumState {
  Sum sum;
  uint8_t empty;
};

template <ColumnType Input, class Sum>
struct AggregateSum {
  using State = SumState<Sum>;
  static constexpr bool kGivesDecimal = std::is_same_v<Sum, __int128>;

  static constexpr std::string_view type_name = "AggregateSum";
  static constexpr auto fields() {
    return std::tuple{field("ty", &AggregateSum::ty), field("input", &AggregateSum::input),
                      field("initval", &AggregateSum::initval), field("_mark", &AggregateSum::mark)};
  }

  static AggregateSum from(const ScalarAggref& aggref) { return {aggref.typ(), first_argument(aggref)}; }
  State initial() const { return {initval, 1}; }

  Status transfn(const DataBlock& block, States<State> states) const {
    const Column column = TRY(argument_column(*input, block));
    states.fold(column.validity(),
                [values = column.as_primitive<Native<Input>>().view()](State& state, const auto& rows) {
                  // Clears `empty` without looking at the number of rows, so fold must call this
                  // only when there are some.
                  state = {add_rows(state.sum, values, rows), 0};
                });
    return {};
  }

  Status combinefn(const DataBlock& block, States<State> states) const {
    const Column partials =
        TRY(partial_column(input, block, "The final Sum aggregation's input expected to be a Var, but got "));
    return merge_state_images(partials, states, [](State& state, const State& partial) {
      // An untouched partial adds its initval, 0 by default, and the result is empty only if both
      // sides are: {0, 1} merged with {5, 0} gives {5, 0}.
      state = {add_to_sum(state.sum, partial.sum), state.empty != 0 && partial.empty != 0};
    });
  }

  Result<Column> finalfn(States<State> states) const {
    if constexpr (kGivesDecimal) {
      DecimalBuilder sums;
      // The scale is 0, since these are whole numbers. The builder turns to byte cells when one
      // does not fit 64 bits.
      for (size_t i = 0; i < states.size(); ++i) states[i].empty != 0 ? sums.push_null() : sums.push(states[i].sum, 0);
      return sums.freeze();
    } else {
      // Integer sums are gathered as INT8 whatever their input; float sums keep the input's type.
      constexpr ColumnType kResult = std::is_integral_v<Sum> ? ColumnType::INT8 : Input;
      const auto sum_of = [](const State& state) { return state.empty != 0 ? std::nullopt : std::optional(state.sum); };
      return with_declared_type(gather_states<kResult>(states, sum_of), ty);
    }
  }

  Column defaultfn() const { return single_null(kGivesDecimal ? ColumnType::DECIMAL : ty); }
  std::optional<ColumnType> input_type() const { return Input; }

  ColumnType ty = Input;
  Expr input;
  Sum initval = 0;
  Marker<Input> mark{};
};

}  // namespace velmora
