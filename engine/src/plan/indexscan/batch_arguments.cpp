/*
 * Evaluates a scan key argument over all outer rows of a batch at its first use, and keeps the
 * outcome under the argument's node address. Later calls pick their row from the kept constant or
 * column. Where block evaluation fails or yields NULL for a row, the argument is evaluated again
 * for that row alone.
 */
#include "plan/indexscan/batch_arguments.h"

#include "plan/indexscan/indexkey.h"

namespace velmora {

BatchArguments::BatchArguments(const NestParamValues& nest_values, size_t outer_rows, const TaskParams& params)
    : nest_values_(nest_values), outer_rows_(outer_rows), params_(params) {}

Result<KeyValue> BatchArguments::value(const ScalarNode& argument, size_t row, Scope& scope) {
  auto found = evaluated_.find(&argument);
  if (found == evaluated_.end()) found = evaluated_.emplace(&argument, evaluate(argument)).first;
  if (const auto* constant = std::get_if<std::optional<MatValue>>(&found->second)) return as_value(*constant);
  if (const auto* column = std::get_if<Column>(&found->second)) {
    // A NULL needs a second look: dividing a float by zero gives it in block mode only.
    if (const KeyValue value = column->value_at(row)) return value;
  }

  nest_values_.bind_row(row, params_.exec_params);
  return eval_argument(argument, ScalarExecState(SlotDummy{}, scalar_params(params_)), scope);
}

BatchArguments::Values BatchArguments::evaluate(const ScalarNode& argument) {
  nest_values_.bind_param_columns(params_.exec_params);
  const SparseDataBlock no_columns{.tuples = outer_rows_};
  const ScalarExecState state(SlotSparseColumns{no_columns}, scalar_params(params_));
  if (argument.is_constant(state)) {
    // An error is not reported here: it falls through to `RowByRow`, so it surfaces only if a row
    // that really fails is asked for.
    if (Result<std::optional<MatValue>> constant = argument.eval(state)) return *std::move(constant);
  } else if (Result<Column> column = argument.vectorized_eval(state)) {
    return *std::move(column);
  }
  return RowByRow{};
}

}  // namespace velmora
