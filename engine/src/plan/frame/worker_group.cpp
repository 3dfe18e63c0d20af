/*
 * Runs the workers of a parallel node as tasks and gathers their failures in one shared place.
 * Each worker's plan is wrapped so that its failure is recorded there and not sent on. Blocks are
 * dealt out in turn, and finishing closes the inputs, waits for each task and returns the recorded
 * outcome.
 */
#include "plan/frame/worker_group.h"

#include "runtime/first_failure.h"

namespace velmora {
namespace {

/// Runs a worker's plan, and keeps its failure for the group.
class Supervised final : public PlanNode {
 public:
  Supervised(Plan plan, std::shared_ptr<FirstFailure> failure) : plan_(std::move(plan)), failure_(std::move(failure)) {}

  std::string_view tag() const override { return plan_->tag(); }
  void write_fields(json::Writer& out) const override { plan_->write_fields(out); }

  Async<Status> execute(PlanExecuteContext& ctx) const override {
    // A panic is turned into a failure too. The task itself then reports success, so the failure
    // reaches the node only through the group.
    failure_->record(co_await catch_panic(plan_->execute(ctx)));
    co_return {};
  }

 private:
  Plan plan_;
  std::shared_ptr<FirstFailure> failure_;
};

std::shared_ptr<const PlanConfig> without_instrumentation(PlanConfig config) {
  // The config is a copy, so the node's own keeps its setting.
  config.instrument = false;
  return std::make_shared<const PlanConfig>(config);
}

}  // namespace

WorkerGroup::WorkerGroup(const PlanExecuteContext& ctx) : ctx_(ctx), failure_(std::make_shared<FirstFailure>()) {}

Async<> WorkerGroup::start(Worker worker) {
  auto task = std::make_shared<const Task>(Task{.task_id = worker.instrumented ? ctx_.task.task_id : UINT64_MAX,
                                                .name = std::move(worker.name),
                                                .plan = std::make_shared<Supervised>(std::move(worker.plan), failure_),
                                                .resultattrs = ctx_.task.resultattrs});
  const auto config = worker.instrumented ? ctx_.config : without_instrumentation(*ctx_.config);
  commands_.push_back(Task::spawn(std::move(task), config, ctx_.session));

  auto [input, receiver] = ctx_.make_output_channel();
  inputs_.push_back(std::move(input));
  // The receiver of this channel is dropped at once: nobody listens to such a worker.
  if (!worker.output) worker.output = make_channel<TaskOutput>(1).sender;
  TaskArg arg{.bound = worker.bound, .params = ctx_.params, .output = std::move(worker.output)};
  unwrap(co_await Task::exec(commands_.back(), std::move(arg).with_input(std::move(receiver))));
}

Async<Status> WorkerGroup::feed(BlockStream source) {
  co_return co_await finish(co_await dispatch_all(std::move(source)));
}

Async<Status> WorkerGroup::dispatch_all(BlockStream source) {
  while (auto block = CO_TRY(co_await source.next())) {
    if (!co_await dispatch(*std::move(block))) co_return internal_error("channel closed");
  }
  co_return {};
}

Async<bool> WorkerGroup::dispatch(DataBlock block) {
  check(!inputs_.empty(), "no worker is running");
  TaskOutput item = DataItem{0, std::move(block)};
  // The turn advances with each try, so a full worker is passed over. With three workers and turn
  // 4, the tries go to 1, 2 and 0; if all are full, the send below waits on 1.
  for (size_t tried = 0; tried < inputs_.size(); ++tried) {
    const SendResult result = inputs_[turn_++ % inputs_.size()].try_send(item);
    // Anything but Full settles it: sent, or the worker is gone.
    if (result != SendResult::Full) co_return result == SendResult::Sent;
  }
  co_return co_await inputs_[turn_++ % inputs_.size()].send(std::move(item));
}

Async<Status> WorkerGroup::finish(Status feeding) {
  // Must precede the clearing, because the cancel travels through the inputs. Otherwise the
  // workers would take the end of input for success.
  if (!feeding) cancel();
  // Without this, workers still waiting for blocks would never end, and the wait below would not
  // either.
  inputs_.clear();
  // STOP is answered only after the running execution has ended.
  for (const Sender<TaskCmd>& worker : commands_) failure_->record(co_await Task::async_stop(worker));
  commands_.clear();
  // Workers that saw the cancel flag first have closed their inputs, which is then not the cause of anything.
  failure_->record(ctx_.session->is_canceled() ? fail(Error::task_cancel()) : std::move(feeding));
  co_return failure_->status();
}

void WorkerGroup::cancel() {
  for (const Sender<TaskOutput>& input : inputs_) input.send_last(Error::task_cancel());
}

}  // namespace velmora
