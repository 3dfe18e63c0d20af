// max() and min() over integers and floats. Integers start from the plan's "initval". Floats start from their first
// value, since JSON cannot carry an infinity, and give NaN only if they see nothing else.
#pragma once

#include <cmath>
#include <limits>

#include "plan/aggregate/functions/partial_states.h"

namespace velmora {

enum class Extreme : uint8_t { Max, Min };

inline constexpr std::string_view kMaxMinComplaint =
    "The final max/min aggregation's input expected to be a Var, but got ";

/// Strictly, so that of equal values the first stays.
template <Extreme Wanted, class T>
bool is_better(const T& candidate, const T& held) {
  return Wanted == Extreme::Max ? candidate > held : candidate < held;
}

template <Extreme Wanted, class T>
T better_of(T held, T candidate) {
  if constexpr (std::is_floating_point_v<T>) {
    // A held NaN gives way to whatever comes next, while a NaN candidate loses because its
    // comparison is false: NaN then 3 gives 3, and so does 3 then NaN.
    if (std::isnan(held)) [[unlikely]]
      return candidate;
  }
  return is_better<Wanted>(candidate, held) ? candidate : held;
}

template <Extreme Wanted, class T>
T best_of_rows(T best, const T* values, const auto& rows) {
  for (const size_t row : rows) best = better_of<Wanted>(best, values[row]);
  return best;
}

// `empty` is 1 until a value arrives, and tells an untouched `value` from a real one that happens
// to equal it.
template <class T>
struct MaxMinState {
  T value;
  uint8_t empty;
};

template <ColumnType Input, Extreme Wanted>
struct AggregateMaxMin {
  using T = Native<Input>;
  using State = MaxMinState<T>;
  static constexpr bool kIsFloat = std::is_floating_point_v<T>;

  static constexpr std::string_view type_name = "AggregateMaxMin";
  static constexpr auto fields() {
    return std::tuple{field("ty", &AggregateMaxMin::ty), field("input", &AggregateMaxMin::input),
                      field("initval", &AggregateMaxMin::initval)};
  }

  static AggregateMaxMin from(const ScalarAggref& aggref) { return {aggref.typ(), first_argument(aggref)}; }
  State initial() const { return {initval, 1}; }

  Status transfn(const DataBlock& block, States<State> states) const {
    const Column column = TRY(argument_column(*input, block));
    states.fold(column.validity(), [values = column.as_primitive<T>().view()](State& state, const auto& rows) {
      // Floats take their first row as the start and ignore initval. That needs a non-empty
      // `rows`; offering the first row again changes nothing.
      const T start = kIsFloat && state.empty != 0 ? values[rows.front()] : state.value;
      state = {best_of_rows<Wanted>(start, values, rows), 0};
    });
    return {};
  }

  Status combinefn(const DataBlock& block, States<State> states) const {
    const Column partials = TRY(partial_column(input, block, kMaxMinComplaint));
    return merge_state_images(partials, states, [](State& state, const State& partial) {
      // An empty float partial still holds initval, which would replace a held NaN, so it is
      // skipped. For integers the default initval loses to or ties with every value, so merging it
      // does no harm.
      if (kIsFloat && partial.empty != 0) return;
      const T held = kIsFloat && state.empty != 0 ? partial.value : state.value;
      state = {better_of<Wanted>(held, partial.value), state.empty != 0 && partial.empty != 0};
    });
  }

  Result<Column> finalfn(States<State> states) const {
    const auto value_of = [](State state) { return state.empty != 0 ? std::nullopt : std::optional(state.value); };
    // The values are gathered as Input and then given `ty`, the type that from() takes from the
    // call.
    return with_declared_type(gather_states<Input>(states, value_of), ty);
  }

  Column defaultfn() const { return single_null(ty); }
  std::optional<ColumnType> input_type() const { return Input; }

  ColumnType ty = Input;
  Expr input;
  // For max() this is the lowest value, so that no integer input is worse. For floats it is finite
  // and would beat -infinity, which is why transfn leaves it out.
  T initval = Wanted == Extreme::Max ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
};

}  // namespace velmora
