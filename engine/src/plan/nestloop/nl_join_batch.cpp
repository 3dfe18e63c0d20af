/*
 * Computes the nest parameters for a whole outer block at once, and puts them into a parameter
 * list. The constructor keeps one column per parameter; the bind functions then set constants for
 * a single row, or columns for many.
 */
#include "plan/nestloop/nl_join_batch.h"

#include "base/panic.h"

namespace velmora {
namespace {

Column eval_nest_param(const ScalarNode& expression, const ScalarExecState& state) {
  Column values = unwrap(expression.vectorized_eval(state));
  if (values.atttype() == expression.typ()) return values;
  // Without any value to check, the column is rebuilt as NULLs of the declared type.
  if (values.null_count() == values.len()) return Column::from_value(expression.typ(), std::nullopt, values.len());
  for (size_t row = 0; row < values.len(); ++row) {
    if (const std::optional<Value> value = values.value_at(row)) Constant::check_fits(*value, expression.typ());
  }
  return values;
}

}  // namespace

void make_room_for(const NestParams& nest_params, ParamList& params) {
  // The highest id decides the length: ids 2 and 5 give 6, no ids give 1. Adding in 64 bits keeps
  // the largest 32-bit id from wrapping to 0.
  params.extend_to(uint64_t{nest_params.empty() ? 0 : nest_params.rbegin()->first} + 1);
}

NestParamValues::NestParamValues(const NLJoinInfo& info, const DataBlock& outer, const TaskParams& params) {
  const ScalarExecState state(SlotColumns{outer}, scalar_params(params));
  for (const auto& [id, expression] : info.nest_params) {
    columns_.push_back({id, expression->typ(), eval_nest_param(*expression, state)});
  }
}

void NestParamValues::bind_row(size_t row, ParamList& params) const {
  for (const auto& [id, type, values] : columns_) params.set(id, ParamVal(Constant(values.value_at(row), type)));
}

void NestParamValues::bind_param_columns(ParamList& params) const {
  for (const auto& [id, type, values] : columns_) params.set(id, ParamVal(values));
}

void NestParamValues::bind_param_columns(const RowIndexes& rows, ParamList& params) const {
  // Entry i of the new column belongs to outer row rows[i].
  for (const auto& [id, type, values] : columns_) params.set(id, ParamVal(values.permute(rows)));
}

}  // namespace velmora
