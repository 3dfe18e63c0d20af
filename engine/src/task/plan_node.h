// The contract of a plan node.
//
// A node is immutable and may serve several executions at once; what changes belongs to the execution, or to the task's
// reusable state. It is the root of one Task, and its inputs are the outputs of that task's children.
#pragma once

#include <memory>

#include "base/panic.h"
#include "json/registry.h"
#include "runtime/async.h"

namespace velmora {

class Session;
struct NLJoinBatch;
struct PlanConfig;
struct PlanExecuteContext;
struct Task;

/// What a node keeps between the executions of one task, such as an open cursor. It dies with the task.
class PlanResuableState {
 public:
  virtual ~PlanResuableState() = default;

  /// The state as the type that the node stored; any other type is a panic.
  template <class State>
  State& as_any() {
    auto* state = dynamic_cast<State*>(this);
    check(state != nullptr, "the reusable state belongs to another kind of node");
    return *state;
  }
};

using ReusableStateSlot = std::unique_ptr<PlanResuableState>;

class PlanNode : public json::Tagged {
 public:
  static json::Registry<PlanNode>& registry();

  /// Whether execute_batch() works for this node as the root of `task`.
  virtual bool can_execute_batch(const Task& /*task*/) const { return false; }

  /// Runs the plan once. The task reports a failure, or a panic, as the last item of the output.
  virtual Async<Status> execute(PlanExecuteContext& ctx) const = 0;

  /// Runs the plan once for a whole batch of a nested loop's outer rows.
  virtual Async<Status> execute_batch(std::shared_ptr<const NLJoinBatch> batch, PlanExecuteContext& ctx) const;

  /// Called once when the task is stopped, never during an execution.
  virtual Async<Status> stop(const PlanConfig& config, Session& session, ReusableStateSlot& state) const;
};

using Plan = std::shared_ptr<const PlanNode>;

}  // namespace velmora
