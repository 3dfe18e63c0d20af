/*
 * Implements any() for DECIMAL and BINARY. Input of another type is first replaced by NULLs of the
 * expected type, then take_first_rows lets each empty state store its first row.
 */
#include "plan/aggregate/functions/agg_any.h"

namespace velmora {
namespace {

Column null_unless(ColumnType type, const Column& column) {
  // The replacement keeps the length, so row numbers still fit and a state's first row counts as
  // seen, as NULL.
  return column.atttype() == type ? column : Column::from_value(type, std::nullopt, column.len());
}

}  // namespace

void AggregateDecimalAny::take(const Column& column, States<State> states) {
  const Column decimals = null_unless(ColumnType::DECIMAL, column);
  // A scaled column has one scale for all its rows, so it is stored along with each value; other
  // decimals are taken as raw cells.
  if (const ScaledDecimalArray* scaled = decimals.scaled()) {
    take_first_rows(states, decimals, [scaled](DecimalStorage& value, size_t row) {
      value.store({scaled->unscaled()[row], scaled->scale()});
    });
  } else {
    take_first_rows(states, decimals, [cells = decimals.as_binary().view()](DecimalStorage& value, size_t row) {
      value.store_raw(cells[row]);
    });
  }
}

Column AggregateDecimalAny::serializefn(States<State> states) const {
  DecimalBuilder values;
  for (size_t i = 0; i < states.size(); ++i) states[i].value.append_to(values);
  return values.freeze();
}

AggregateDynAny AggregateDynAny::from(const ScalarAggref& aggref) {
  const auto* variable = first_argument(aggref)->as<Variable>();
  check(variable != nullptr, "the argument of any(binary) must be a column reference");
  return {aggref.typ(), variable->attrno()};
}

Status AggregateDynAny::transfn(const DataBlock& block, States<State> states) const {
  // in_slot counts from 1 and block columns from 0: slot 3 reads column 2.
  const Column texts = null_unless(ColumnType::BINARY, input_column(block, in_slot - 1));
  take_first_rows(states, texts,
                  [cells = texts.as_binary().view()](std::string& value, size_t row) { value = cells[row]; });
  return {};
}

Column AggregateDynAny::serializefn(States<State> states) const {
  return gather_states<ColumnType::BINARY>(
      states, [](const State& state) { return state.has_value() ? &state.value : nullptr; });
}

}  // namespace velmora
