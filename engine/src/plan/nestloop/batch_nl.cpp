/*
 * Feeds blocks of outer rows to inner tasks working side by side, and sends on what they return.
 * batch_execute starts the outer side, opens the tasks and runs one dispatcher, whose lanes all
 * draw from the same outer stream. Their result streams sit in slots guarded by a mutex, so that a
 * failing lane can close those of the others. The tasks stay in the reusable state after the
 * execution, until stop_inner_tasks ends the copies.
 */
#include "plan/nestloop/batch_nl.h"

#include <mutex>

#include "runtime/first_failure.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::nestloop::batch_nl"};

struct NestloopBatchExecState final : PlanResuableState {
  std::vector<Sender<TaskCmd>> inner_tasks;  // the inner child, then its copies
};

// The list grows but never shrinks: after an execution with 4 tasks, one that asks for 1 gets the
// first, and the others stay for later. The span points into the list, so nothing may be added to
// it while the lanes run.
std::span<const Sender<TaskCmd>> open_inner_tasks(size_t count, PlanExecuteContext& ctx) {
  auto& tasks = ctx.reusable_state<NestloopBatchExecState>().inner_tasks;
  if (tasks.empty()) tasks.push_back(ctx.children[kInnerChild]);
  while (tasks.size() < count) tasks.push_back(Task::spawn(ctx.task.children.back(), ctx.config, ctx.session));
  return std::span(tasks).first(count);
}

/// One execution. Each inner task has a lane: a coroutine that feeds it and passes its results on.
class BatchDispatcher {
 public:
  BatchDispatcher(std::shared_ptr<const NLJoinInfo> info, TaskParams inner_params, BlockStream outer,
                  const PlanExecuteContext& ctx)
      : info_(std::move(info)), inner_params_(std::move(inner_params)), outer_(std::move(outer)), ctx_(ctx) {}

  Async<Status> run(std::span<const Sender<TaskCmd>> inner_tasks) {
    // Sized before the lanes are created, because watch hands out references to the slots, which a
    // later resize could move.
    results_.resize(inner_tasks.size());
    std::vector<Async<Status>> lanes;
    // The size before the push is the lane's own number: 0, 1, 2. A lane keeps a reference to its
    // task, which lives in the reusable state and not in this function's frame.
    for (const Sender<TaskCmd>& task : inner_tasks) lanes.push_back(run_lane(lanes.size(), task));
    return run_side_by_side(std::move(lanes));
  }

 private:
  Async<Status> run_lane(size_t lane, const Sender<TaskCmd>& task) {
    // A panic is held back until abort has closed the other lanes' streams, and only then
    // rethrown. An ordinary error also aborts them, but is returned.
    const Outcome<Status> outcome = co_await catch_panic(dispatch(lane, task));
    if (!outcome || !*outcome) abort();
    if (!outcome) std::rethrow_exception(outcome.error());
    co_return *outcome;
  }

  Async<Status> dispatch(size_t lane, const Sender<TaskCmd>& task) {
    while (std::optional<DataBlock> block = CO_TRY(co_await fetch_outer(outer_, logger))) {
      auto batch = std::make_shared<const NLJoinBatch>(NLJoinBatch{info_, *std::move(block)});
      TaskArg arg = TaskArg{.params = inner_params_}.with_nl_batch(std::move(batch));
      CO_TRY(co_await flush_nl_batch(watch(lane, co_await start_side(task, std::move(arg), ctx_))));
    }
    co_return {};
  }

  Async<Status> flush_nl_batch(const BlockStream& results) const {
    while (std::optional<DataBlock> block = CO_TRY(co_await results.next())) {
      CO_TRY(co_await ctx_.send(*std::move(block)));
    }
    co_return {};
  }

  /// Keeps the stream where `abort` finds it, until the lane's next batch.
  const BlockStream& watch(size_t lane, BlockStream results) {
    const std::scoped_lock lock(mutex_);
    // Covers a stream that was still being started when abort went through the slots, and so was
    // not there to be closed.
    if (is_aborted_) results.close();
    return results_[lane].emplace(std::move(results));
  }

  /// Ends all lanes without waiting for the batches that they have started.
  void abort() {
    outer_.close();
    // The flag and the slots change under one lock, so a stream is either in its slot and closed
    // below, or meets the flag in watch.
    const std::scoped_lock lock(mutex_);
    is_aborted_ = true;
    for (const std::optional<BlockStream>& results : results_) {
      if (results) results->close();
    }
  }

  const std::shared_ptr<const NLJoinInfo> info_;
  const TaskParams inner_params_;
  const BlockStream outer_;
  const PlanExecuteContext& ctx_;

  std::mutex mutex_;
  std::vector<std::optional<BlockStream>> results_;  // by lane
  bool is_aborted_ = false;
};

}  // namespace

Async<Status> batch_execute(std::shared_ptr<const NLJoinInfo> info, uint64_t parallelism, TaskParams inner_params,
                            PlanExecuteContext& ctx) {
  BlockStream outer = co_await start_side(ctx.children[kOuterChild], {.params = ctx.params}, ctx);
  BatchDispatcher dispatcher(std::move(info), std::move(inner_params), std::move(outer), ctx);
  // A bounded execution gets a single lane, which joins one outer block at a time. The run is
  // awaited here, not returned, because the lanes use the dispatcher in this frame.
  co_return co_await dispatcher.run(open_inner_tasks(is_bounded(ctx) ? 1 : worker_count(parallelism), ctx));
}

Async<Status> stop_inner_tasks(ReusableStateSlot& state) {
  // An empty slot means that no tasks were opened. Otherwise the list starts with the inner child,
  // so subspan(1) is in range even without copies.
  if (!state) co_return {};
  // The inner child is stopped by its parent task.
  const auto copies = std::span(state->as_any<NestloopBatchExecState>().inner_tasks).subspan(1);
  FirstFailure failure;
  // A failure is recorded and not returned at once, so that the remaining copies are stopped too.
  for (const Sender<TaskCmd>& copy : copies) failure.record(co_await Task::async_stop(copy));
  co_return failure.status();
}

}  // namespace velmora
