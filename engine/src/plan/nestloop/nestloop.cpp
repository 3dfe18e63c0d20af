/*
 * Chooses how a nested-loop join runs and hands it to one of two executors. The choice depends on
 * the join type and on what the inner plan can do. The join's description and the inner side's
 * parameter list are prepared first; batch_execute or normal_exec then does the work.
 */
#include "plan/nestloop/nestloop.h"

#include "plan/append/append.h"
#include "plan/nestloop/batch_nl.h"
#include "plan/nestloop/normal_nl.h"

namespace velmora {

Async<Status> Nestloop::execute(PlanExecuteContext& ctx) const {
  // Comes before back() below, which is undefined on an empty list.
  checked_at(ctx.task.children, kInnerChild);
  const bool in_batches = runs_in_batches(*ctx.task.children.back());

  // A task checks its "paramset" before its node could bind anything.
  TaskParams inner_params = ctx.params;
  const std::shared_ptr<const NLJoinInfo> info = create_nlinfo();
  // Batch mode gets at least one entry even without nest parameters; normal mode without them
  // passes the list on as it is.
  if (in_batches || nest_params_) make_room_for(info->nest_params, inner_params.exec_params);

  if (in_batches) co_return co_await batch_execute(info, parallelism_, std::move(inner_params), ctx);
  co_return co_await normal_exec(*info, std::move(inner_params), ctx);
}

Async<Status> Nestloop::stop(const PlanConfig&, Session&, ReusableStateSlot& state) const {
  return stop_inner_tasks(state);
}

bool Nestloop::runs_in_batches(const Task& inner) const {
  // No child of an Append can tell by itself whether an outer row has a match.
  const bool is_append = dynamic_cast<const Append*>(inner.plan.get()) != nullptr;
  // A left join over an Append therefore runs row by row, whatever can_execute_batch would say.
  return batch_mode_ && (jointype_ == INNER_JOIN || !is_append) && inner.plan->can_execute_batch(inner);
}

std::shared_ptr<const NLJoinInfo> Nestloop::create_nlinfo() const {
  // Shared because each batch sent to an inner task keeps a pointer to it. Absent nest parameters
  // become an empty map.
  return std::make_shared<const NLJoinInfo>(NLJoinInfo{.jointype = jointype_,
                                                       .join_clauses = join_clauses_,
                                                       .other_clauses = other_clauses_,
                                                       .target_list = target_list_,
                                                       .nest_params = nest_params_.value_or(NestParams()),
                                                       .semianti_batch_size = semianti_batch_size_});
}

}  // namespace velmora
