// The nested loop's batch mode: the inner plan joins whole outer blocks, and the node passes its results on.
//
// The inner child and copies of it work side by side. Each takes the next outer block as soon as all results of its
// last one have been passed on, so a single inner task keeps the order of the blocks.
#pragma once

#include "plan/nestloop/nl_join_batch.h"
#include "plan/nestloop/sides.h"

namespace velmora {

/// The copies stay in the task's reusable state, with their cursors, for the next execution.
Async<Status> batch_execute(std::shared_ptr<const NLJoinInfo> info, uint64_t parallelism, TaskParams inner_params,
                            PlanExecuteContext& ctx);

/// Ends the copies and waits for them, so that their locks are released and their instrumentation records kept.
Async<Status> stop_inner_tasks(ReusableStateSlot& state);

}  // namespace velmora
