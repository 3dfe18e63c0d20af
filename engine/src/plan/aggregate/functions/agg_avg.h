// avg() over integers, which gives a DECIMAL, and over floats, which gives a FLOAT8.
#pragma once

#include "plan/aggregate/functions/agg_sum.h"
#include "typ/decimal/decimal.h"

namespace velmora {

inline constexpr std::string_view kAvgComplaint = "Final AVG aggregation's input expected to be a VAR,  but got ";

/// The last step of every avg() that gives a DECIMAL: `sum_of(state, scope)` over the state's count, or NULL for none.
template <class State, class SumOf>
Result<Column> decimal_averages(States<State> states, SumOf sum_of) {
  MutableBinaryArray averages;
  averages.reserve(states.size());
  Scope scope;
  for (size_t i = 0; i < states.size(); ++i) {
    // A count of 0 gives NULL here, before the division could meet a zero divisor.
    if (states[i].count == 0) {
      averages.push_null();
      continue;
    }
    averages.push(TRY(Decimal::div(sum_of(states[i], scope), into_decimal(states[i].count, scope), scope)).raw());
    // The quotient's bytes may lie in `scope`, so it is reset only after they have been pushed.
    scope.reset();
  }
  return Column(ColumnType::DECIMAL, averages.freeze());
}

// There is no separate partial form: AggregateKind sends the image of this state and combinefn
// reads it back as the same type, so changing a field changes what the two phases exchange.
template <class Sum>
struct AvgState {
  Sum sum;
  uint64_t count;
};

template <ColumnType Input, class Sum>
struct AggregateAvg {
  using State = AvgState<Sum>;
  static constexpr bool kIsFloat = std::is_floating_point_v<Sum>;

  static constexpr std::string_view type_name = "AggregateAvg";
  static constexpr auto fields() {
    return std::tuple{field("input", &AggregateAvg::input), field("initval", &AggregateAvg::initval),
                      field("_mark", &AggregateAvg::mark)};
  }

  static AggregateAvg from(const ScalarAggref& aggref) { return {first_argument(aggref)}; }
  State initial() const { return {initval, 0}; }

  Status transfn(const DataBlock& block, States<State> states) const {
    const Column column = TRY(argument_column(*input, block));
    states.fold(column.validity(),
                [values = column.as_primitive<Native<Input>>().view()](State& state, const auto& rows) {
                  // The rows given here leave out NULLs, so the count grows by just the values
                  // added: 4, NULL, 8 adds 12 to the sum and 2 to the count, for an average of 6.
                  state = {add_rows(state.sum, values, rows), state.count + static_cast<uint64_t>(rows.size())};
                });
    return {};
  }

  Status combinefn(const DataBlock& block, States<State> states) const {
    const Column partials = TRY(partial_column(input, block, kAvgComplaint));
    return merge_state_images(partials, states, [](State& state, const State& partial) {
      // Sums and counts are merged, not averages: {10, 1} and {2, 3} give 12 over 4, which is 3,
      // where averaging the two averages would weigh the single value as much as the other three.
      state = {add_to_sum(state.sum, partial.sum), state.count + partial.count};
    });
  }

  Result<Column> finalfn(States<State> states) const {
    if constexpr (kIsFloat) {
      return gather_states<ColumnType::FLOAT8>(states, [](const State& state) {
        return state.count == 0 ? std::nullopt : std::optional(state.sum / static_cast<double>(state.count));
      });
    } else {
      return decimal_averages(states, [](const State& state, Scope& scope) { return into_decimal(state.sum, scope); });
    }
  }

  Column defaultfn() const { return single_null(kIsFloat ? ColumnType::FLOAT8 : ColumnType::DECIMAL); }
  std::optional<ColumnType> input_type() const { return Input; }

  Expr input;
  // Every state starts from this, including those that partials are merged into, so a value other
  // than 0 would be added once per state.
  Sum initval = 0;
  Marker<Input> mark{};
};

}  // namespace velmora
