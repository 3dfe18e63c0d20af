/*
 * Connects a plan node to its child tasks. start_child makes a channel, puts the sending end into
 * the child's argument, issues the command through exec_child, and wraps the receiving end in a
 * BlockStream tied to this session.
 */
#include "task/context.h"

namespace velmora {

Async<BlockStream> PlanExecuteContext::start_child(size_t index, std::optional<uint64_t> child_bound) const {
  return start_child(index, TaskArg{.bound = child_bound, .params = params});
}

Async<BlockStream> PlanExecuteContext::start_child(size_t index, TaskArg arg) const {
  auto [sender, receiver] = make_output_channel();
  arg.output = std::move(sender);
  co_await exec_child(index, std::move(arg));
  co_return BlockStream(std::move(receiver), session);
}

Async<> PlanExecuteContext::exec_child(size_t index, TaskArg arg) const {
  // A child's run loop cannot end while its parent is running.
  unwrap(co_await Task::exec(checked_at(children, index), std::move(arg)));
}

BlockStream PlanExecuteContext::take_input() {
  // Only a task started with an input has a receiver to move into the stream.
  check(static_cast<bool>(input), "task \"{}\" was started without an input", task.to_string());
  return {std::move(input), session};
}

}  // namespace velmora
