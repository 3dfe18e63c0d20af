// The two things that nearly every node does to a block on its way out: filter it, and compute a target list over it.
#pragma once

#include <optional>

#include "scalar/scalar.h"
#include "scalar/scalar_state.h"
#include "task/params.h"

namespace velmora {

/// Absent: every row passes.
using Quals = std::optional<Expr>;
/// Absent: the columns stay as they are.
using TargetList = std::optional<ExprList>;

/// Borrows from `params`. Expressions that may see no parameters are given `ScalarParams{}` instead.
inline ScalarParams scalar_params(const TaskParams& params) {
  return {&params.exec_params, params.extern_params.get()};
}

/// The rows for which the predicate is true and not NULL. A result that is not BOOL is a panic.
Result<Bitmap> select_rows(const ScalarNode& predicate, const ScalarExecState& state);

/// One column per expression, in order.
Result<DataBlock> evaluate_targets(const ExprList& targets, const ScalarExecState& state);

Result<DataBlock> project(DataBlock block, const TargetList& targets, ScalarParams params);

/// The result may have no rows.
Result<DataBlock> filter_and_project(DataBlock block, const Quals& quals, const TargetList& targets,
                                     ScalarParams params);

}  // namespace velmora
