// The worker tasks of one execution of a parallel node: started, fed with blocks, and waited for.
//
//   WorkerGroup workers(ctx);
//   for (size_t i = 0; i < count; ++i) co_await workers.start({.name = ..., .plan = ..., .output = ...});
//   co_return co_await workers.feed(co_await ctx.start_child(0));
//
// A worker's failure does not go to its output. It comes back to the node, which reports it once, after all workers
// have ended. Workers never mistake a failed execution for the end of their input: they read TaskCancel instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "task/context.h"

namespace velmora {

class FirstFailure;

class WorkerGroup {
 public:
  struct Worker {
    std::string name;
    Plan plan;                  // reads ctx.take_input(), and owns or shares all it uses
    Sender<TaskOutput> output;  // empty for a worker that sends nothing
    bool instrumented = true;   // whether its record is added to that of the node's task
    std::optional<uint64_t> bound;
  };

  explicit WorkerGroup(const PlanExecuteContext& ctx);
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;
  /// Cancels workers that were not waited for; they then end by themselves.
  ~WorkerGroup() { cancel(); }

  /// Spawns the worker as a task, and starts it with the execution's parameters and an input of its own.
  Async<> start(Worker worker);

  /// The workers' inputs in start order, for a producer that chooses the worker itself.
  const std::vector<Sender<TaskOutput>>& inputs() const { return inputs_; }

  /// Deals out the whole stream, and then finishes.
  Async<Status> feed(BlockStream source);

  /// Gives the block to the next worker in turn that has room. False if a worker has ended: then finish() with a
  /// failure.
  Async<bool> dispatch(DataBlock block);

  /// Ends the inputs, or cancels the workers if `feeding` failed, and waits for them. A worker's own failure is
  /// reported in preference to `feeding`, which is often only its consequence.
  Async<Status> finish(Status feeding = {});

 private:
  Async<Status> dispatch_all(BlockStream source);
  void cancel();

  const PlanExecuteContext& ctx_;
  std::shared_ptr<FirstFailure> failure_;
  std::vector<Sender<TaskCmd>> commands_;
  std::vector<Sender<TaskOutput>> inputs_;
  size_t turn_ = 0;
};

}  // namespace velmora
