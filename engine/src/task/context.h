// What a plan node is given for one execution.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "task/block_stream.h"
#include "task/instrumented_sender.h"
#include "task/task.h"

namespace velmora {

/// It lives until execute() returns. A worker that may run longer takes copies of what it needs.
struct PlanExecuteContext {
  /// Starts one execution of a child task with this execution's parameters.
  Async<BlockStream> start_child(size_t index, std::optional<uint64_t> child_bound = std::nullopt) const;
  /// The same with any argument, whose `output` is filled in here.
  Async<BlockStream> start_child(size_t index, TaskArg arg) const;

  /// Starts a child that writes into `arg.output`. A child that the task lacks is a panic.
  Async<> exec_child(size_t index, TaskArg arg) const;

  /// A channel of the configured size.
  Channel<TaskOutput> make_output_channel() const { return make_channel<TaskOutput>(config->channel_capacity()); }

  /// The stream that the starter of a worker task handed over.
  BlockStream take_input();

  Async<Status> send(DataBlock block) const { return output.instrumented_send(std::move(block)); }

  /// The task's reusable state, made on first use.
  template <class State>
  State& reusable_state() {
    if (!state) state = std::make_unique<State>();
    return state->as_any<State>();
  }

  std::optional<uint64_t> bound;
  const Task& task;
  InstrumentedSender output;
  std::span<const Sender<TaskCmd>> children;
  const TaskParams& params;
  const std::shared_ptr<const PlanConfig>& config;
  const std::shared_ptr<Session>& session;
  ReusableStateSlot& state;
  Receiver<TaskOutput> input;
};

}  // namespace velmora
