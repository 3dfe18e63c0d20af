/*
 * Holds the registry of plan nodes and the defaults for those that run no batches and have nothing
 * to do at a stop.
 */
#include "task/plan_node.h"

#include "base/password_mask.h"
#include "task/context.h"

namespace velmora {

json::Registry<PlanNode>& PlanNode::registry() {
  // Never destroyed, so static objects may still use it during exit.
  static auto* const nodes = new json::Registry<PlanNode>;
  return *nodes;
}

Async<Status> PlanNode::execute_batch(std::shared_ptr<const NLJoinBatch> /*batch*/, PlanExecuteContext& ctx) const {
  panic("not implemented: '{}' execute_batch(..)", mask_url_password(ctx.task.name));
}

Async<Status> PlanNode::stop(const PlanConfig& /*config*/, Session& /*session*/, ReusableStateSlot& /*state*/) const {
  co_return {};
}

}  // namespace velmora
