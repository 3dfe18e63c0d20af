/*
 * Turns an aggregate's argument into a column with one value per row of the block, checks that a
 * list of states fits the block, and brings results to their declared type.
 */
#include "plan/aggregate/functions/states.h"

#include "column/mutable_column.h"
#include "scalar/scalar_state.h"

namespace velmora {
namespace {

void check_length(const Column& column, const DataBlock& block) {
  check(column.len() == block.num_rows(), "an aggregate's argument has {} rows in a block of {}", column.len(),
        block.num_rows());
}

}  // namespace

Status check_state_count(const DataBlock& block, StateAddrs states) {
  // Three shapes pass: member lists, one state for the whole block, or one state per row. Without
  // member lists, 3 states for 5 rows are an error.
  if (!states.members.empty() || states.rows.size() == 1 || states.rows.size() == block.num_rows()) return {};
  return internal_error("input tuples {} != number of stateaddrs {}", block.num_rows(), states.rows.size());
}

const Expr& first_argument(const ScalarAggref& aggref) { return checked_at(aggref.arguments, 0); }

const Column& input_column(const DataBlock& block, size_t index) {
  check_length(block.column(index), block);
  return block.column(index);
}

Result<Column> argument_column(const ScalarNode& input, const DataBlock& block) {
  if (const auto* variable = input.as<Variable>()) return input_column(block, variable->index());
  Column column = TRY(input.vectorized_eval(ScalarExecState(SlotColumns{block})));
  // Steps use row numbers of the block as indexes into this column, so an expression must yield
  // exactly that many values.
  check_length(column, block);
  return column;
}

Column with_declared_type(Column column, ColumnType declared) {
  if (column.atttype() == declared) return column;
  MutableColumn builder(declared);
  builder.extend_values(column.len(), [&](size_t row) { return column.value_at(row); });
  return builder.task_as_column();
}

}  // namespace velmora
