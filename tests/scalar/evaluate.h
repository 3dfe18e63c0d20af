// The outcome of an evaluation as text, so that values, errors and panics fit in one table.
#pragma once

#include <string>

#include "scalar/scalar_state.h"
#include "support/columns.h"
#include "support/exprs.h"
#include "support/matchers.h"

namespace velmora::test {

/// What `evaluate` gives as text; or "error: " and the text of its Error; or "panic: " and the message.
template <class Evaluate>
std::string outcome_of(Evaluate evaluate) {
  try {
    const Result<std::string> result = evaluate();
    return result ? *result : "error: " + result.error().text();
  } catch (const PanicException& caught) {
    return std::string("panic: ") + caught.what();
  }
}

/// Row mode: "5" or "NULL".
inline std::string row_outcome(const Expr& expr, const ScalarExecState& state = ScalarExecState(SlotDummy{})) {
  return outcome_of([&]() -> Result<std::string> { return cell_text(as_value(TRY(expr->eval(state)))); });
}

/// Block mode: "INT4[5, NULL]".
inline std::string block_outcome(const Expr& expr, const ScalarExecState& state) {
  return outcome_of([&]() -> Result<std::string> { return text_of(TRY(expr->vectorized_eval(state))); });
}

inline std::string block_outcome(const Expr& expr, const DataBlock& block) {
  return block_outcome(expr, ScalarExecState(SlotColumns{block}));
}

/// Fails with "missing param: 9" wherever it is evaluated without parameters.
inline const std::string kFailing = param(9, ColumnType::BOOL);

}  // namespace velmora::test
