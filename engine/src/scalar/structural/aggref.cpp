/*
 * Both evaluation forms only look up, by `aggno`, a result that the aggregation has already put in
 * the state; the block form ignores the selection and returns the whole column.
 */
#include "scalar/structural/aggref.h"

#include "scalar/scalar_state.h"

namespace velmora {

std::span<const std::string_view> enum_names(AggSplitKind) {
  static constexpr std::string_view kNames[] = {"Initial", "Final", "Simple"};
  return kNames;
}

Result<std::optional<MatValue>> ScalarAggref::eval(const ScalarExecState& state) const {
  return MatValue::from_value(TRY(state.aggref(aggno)));
}

Result<Column> ScalarAggref::vectorized_eval(const ScalarExecState& state, Selection) const {
  return *TRY(state.aggref_column(aggno));
}

}  // namespace velmora
