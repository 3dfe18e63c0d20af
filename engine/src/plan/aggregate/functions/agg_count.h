// count(*), and count(x) for an argument of any type.
#pragma once

#include "base/wrapping.h"
#include "plan/aggregate/functions/partial_states.h"

namespace velmora {

struct CountState {
  int64_t count = 0;
};

struct AggregateCount {
  using State = CountState;

  static constexpr std::string_view type_name = "AggregateCount";
  static constexpr auto fields() { return std::tuple{field("input", &AggregateCount::input)}; }

  static AggregateCount from(const ScalarAggref& aggref) {
    // count(*) has no argument, and the missing input is what tells transfn to count rows.
    return {aggref.arguments.empty() ? std::nullopt : std::optional(first_argument(aggref))};
  }

  Status transfn(const DataBlock& block, States<State> states) const {
    // Without an input there is no validity to skip by, so every row counts. Over the values 1,
    // NULL, 3, count(*) adds 3 and count(x) adds 2.
    const Validity validity = input ? TRY(argument_column(**input, block)).validity() : std::nullopt;
    states.fold(validity, [](State& state, const auto& rows) { state.count += static_cast<int64_t>(rows.size()); });
    return {};
  }

  Status combinefn(const DataBlock& block, States<State> states) const {
    const auto* variable = input ? (*input)->as<Variable>() : nullptr;
    // The merge needs a Variable to name the column of partials, so a missing input is turned down
    // here just like any other expression.
    if (variable == nullptr) {
      return internal_error("The final count aggregation's input expected to be a Var, but got {}",
                            json::debug_string(input));
    }
    return merge_state_images(input_column(block, variable->index()), states, [](State& state, State partial) {
      // An overflowing count wraps around.
      state.count = wrapping_add(state.count, partial.count);
    });
  }

  Result<Column> finalfn(States<State> states) const {
    return gather_states<ColumnType::INT8>(states, [](State state) { return std::optional(state.count); });
  }

  // Unlike the other aggregates here, count gives 0 and not NULL when there is nothing to count.
  Column defaultfn() const { return Column::from_value(ColumnType::INT8, Value::of<ColumnType::INT8>(0), 1); }
  std::optional<ColumnType> input_type() const { return input ? std::optional((*input)->typ()) : std::nullopt; }

  std::optional<Expr> input;
};

}  // namespace velmora
