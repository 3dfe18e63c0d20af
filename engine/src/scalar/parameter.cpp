/*
 * Resolves a parameter reference against the evaluation state in both modes. Each method goes
 * through `look_up`, then acts on whether the value is a constant or a column.
 */
#include "scalar/parameter.h"

#include "scalar/scalar_state.h"

namespace velmora {

Result<const ParamVal*> Parameter::look_up(const ScalarExecState& state) const {
  const ParamVal* param = TRY(external_ ? state.extern_param(paramid_) : state.param(paramid_));
  // A null pointer means that the entry was never given a value; a parameter that is NULL still
  // has an entry.
  if (param == nullptr) return internal_error("Param({}) is empty ", paramid_);
  return param;
}

Result<std::optional<MatValue>> Parameter::eval(const ScalarExecState& state) const {
  if (const Constant* constant = TRY(look_up(state))->constant()) return constant->eval(state);
  return internal_error("Param ({}) was expected to be a constant, but a column was obtained.", paramid_);
}

Result<Column> Parameter::vectorized_eval(const ScalarExecState& state, Selection) const {
  const ParamVal* param = TRY(look_up(state));
  if (const Column* column = param->column()) return *column;
  // A constant is repeated to the row count of the input.
  const size_t rows = TRY(state.tuples());
  return Column::from_value(typ_, param->constant()->value(), rows);
}

bool Parameter::is_constant(const ScalarExecState& state) const {
  const Result<const ParamVal*> param = look_up(state);
  // A failed lookup counts as not constant; the error comes up when the node is evaluated.
  return param && (*param)->constant() != nullptr;
}

}  // namespace velmora
