// The nested loop's normal mode: one execution of the inner task for each outer row.
#pragma once

#include "plan/nestloop/nl_join_batch.h"
#include "plan/nestloop/sides.h"

namespace velmora {

/// The inner task gets `inner_params` with the nest parameters set.
Async<Status> normal_exec(const NLJoinInfo& info, TaskParams inner_params, const PlanExecuteContext& ctx);

}  // namespace velmora
