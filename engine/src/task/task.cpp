/*
 * Runs each task as a detached coroutine that spawns its children, serves queued STARTs one after
 * another and finishes on STOP. An execution writes to the output channel that came with its
 * START, and a failure or panic follows on the same channel, so one bad run does not end the task.
 * Stopping goes through the plan, the record and the children, then frees what the task owned, and
 * only then answers. The static functions at the end are the other side: they create the command
 * channel, queue commands and wait for the answer.
 */
#include "task/task.h"

#include "base/log.h"
#include "base/panic_location.h"
#include "base/password_mask.h"
#include "runtime/spawn.h"
#include "task/context.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::task"};

/// What a running task owns from its start to its end.
class RunLoop {
 public:
  RunLoop(std::shared_ptr<const Task> task, std::shared_ptr<const PlanConfig> config, std::shared_ptr<Session> session)
      : task_(std::move(task)),
        config_(std::move(config)),
        session_(std::move(session)),
        name_(mask_url_password(task_->to_string())) {
    logger.debug("begin task: \"{}\"", name_);
    children_ = task_->spawn_children(config_, session_);
    if (config_->instrument) recorder_ = std::make_shared<InstrumentRecorder>();
  }

  /// Serves STARTs. Gives the STOP that follows them, or nothing if the channel ended first.
  Async<std::optional<StopCmd>> serve(const Receiver<TaskCmd>& commands) {
    while (true) {
      logger.debug("task \"{}\", waiting for command ...", name_);
      // Local to the loop, so a finished START's argument, with its output sender, is gone before
      // the next wait. Kept any longer, it would hold the consumer's stream open.
      std::optional<TaskCmd> command = co_await commands.recv();
      if (!command) {
        logger.debug("task \"{}\", command channel broken, quit", name_);
        co_return std::nullopt;
      }
      if (auto* stop = std::get_if<StopCmd>(&*command)) co_return std::move(*stop);
      co_await start(std::get<TaskArg>(*command));
    }
  }

  /// Stops the plan and then every child, whatever fails on the way. Gives the first failure.
  Async<Status> stop() {
    logger.debug("task \"{}\", recv command 'STOP'", name_);
    // report_panic() turns a panic into a plain failure, so the steps below still run.
    Status first = co_await report_panic(stop_plan());
    // A Status is true on success, so `first` is replaced only while nothing has failed: if the
    // plan and a child both fail, the plan's error is given.
    if (const Status stored = co_await report_panic(store_instrument()); first) first = stored;
    for (Sender<TaskCmd>& child : children_) {
      // Waits for each child's answer before stopping the next. As a child stores its record
      // before it answers, the records of the whole subtree are in the session by the time this
      // task answers.
      if (const Status stopped = co_await report_panic(Task::async_stop(child)); first) first = stopped;
      child.reset();
    }
    co_return first;
  }

 private:
  Async<> start(TaskArg& arg) {
    if (log_enabled(LogLevel::Debug)) {
      logger.debug("task \"{}\", recv command 'START', params:{}", name_,
                   mask_passwords(json::debug_string(arg.params)));
    }
    const Outcome<Status> outcome = co_await catch_panic(execute(arg));
    // A panic goes out as text and a failure as an Error; success sends nothing, and the consumer
    // just sees the stream end.
    if (!outcome) {
      co_await arg.output.send(TextItem{log_panic(outcome.error())});
    } else if (!*outcome && !co_await arg.output.send(outcome->error())) {
      // Routine below a Limit, so it is spared the cost of a panic and its stack.
      logger.error("task \"{}\", catch error: the output is closed: {}", name_, outcome->error().to_string());
    }
  }

  Async<Status> execute(TaskArg& arg) {
    // Comes before the recorder starts, so a refused START does not count as a loop.
    CO_TRY(check_params(arg.params));
    if (recorder_) recorder_->start_execute();
    PlanExecuteContext ctx{.bound = arg.bound,
                           .task = *task_,
                           .output = InstrumentedSender(arg.output, recorder_),
                           .children = children_,
                           .params = arg.params,
                           .config = config_,
                           .session = session_,
                           .state = state_,
                           .input = std::move(arg.input)};
    const PlanNode& plan = *task_->plan;
    const Status status = co_await (arg.nl_batch ? plan.execute_batch(arg.nl_batch, ctx) : plan.execute(ctx));
    // Reached after a failure too, but not after a panic, which leaves the execution counted
    // without its run time.
    if (recorder_) recorder_->stop_execute();
    // A plan that ended early on the cancel flag must not look complete.
    co_return status ? session_->check_canceled() : status;
  }

  Status check_params(const TaskParams& params) const {
    for (const uint32_t index : task_->paramset) {
      // Positions count from zero, so parameter 3 needs a list of at least four. Only the length
      // is tested here.
      if (index < params.exec_params.size()) continue;
      // Rendered only for this log entry; if the task cannot be written as JSON, the reason is
      // logged in its place.
      const Result<std::string> detail = json::try_to_string(*task_);
      logger.error("task \"{}\" miss paramter({}). plan detail: {}", name_, index,
                   mask_passwords(detail ? *detail : detail.error().text()));
      return internal_error("Task \"{}\" start command miss paramter({})", name_, index);
    }
    return {};
  }

  Async<Status> stop_plan() {
    const Status status = co_await task_->plan->stop(*config_, *session_, state_);
    // Cancellation is an expected way for a query to end, so it is not reported as a failed stop.
    co_return status || status.error().is_cancel() ? Status{} : status;
  }

  // A coroutine although it awaits nothing, so that report_panic() can treat it like the other
  // steps.
  Async<Status> store_instrument() {
    if (recorder_) session_->set_instrument(task_->task_id, recorder_->record());
    co_return {};
  }

  Async<Status> report_panic(Async<Status> step) const {
    const Outcome<Status> outcome = co_await catch_panic(std::move(step));
    co_return outcome ? *outcome : fail(Error::panic(log_panic(outcome.error())));
  }

  std::string log_panic(const std::exception_ptr& payload) const {
    std::string text = decorate_error(payload);
    logger.error("task \"{}\", catch error: {}", name_, text);
    return text;
  }

  const std::shared_ptr<const Task> task_;
  const std::shared_ptr<const PlanConfig> config_;
  const std::shared_ptr<Session> session_;
  const std::string name_;
  std::vector<Sender<TaskCmd>> children_;
  std::shared_ptr<InstrumentRecorder> recorder_;
  // Declared last and so destroyed first, while the session, config and task that its cleanup may
  // need still exist.
  ReusableStateSlot state_;
};

}  // namespace

TaskArg TaskArg::with_input(Receiver<TaskOutput> receiver) && {
  input = std::move(receiver);
  return std::move(*this);
}

TaskArg TaskArg::with_nl_batch(std::shared_ptr<const NLJoinBatch> batch) && {
  nl_batch = std::move(batch);
  return std::move(*this);
}

// Takes its arguments by value because the coroutine outlives the call that started it; references
// would dangle.
Async<> Task::run(std::shared_ptr<const Task> task, Receiver<TaskCmd> commands,
                  std::shared_ptr<const PlanConfig> config, std::shared_ptr<Session> session) {
  // On the heap so that it can be destroyed before the answer is sent, not at the end of the
  // coroutine.
  auto loop = std::make_unique<RunLoop>(std::move(task), std::move(config), std::move(session));
  const std::optional<StopCmd> stop = co_await loop->serve(commands);
  // With no STOP there is nobody to answer and the plan's stop() is not called. Destroying the
  // loop drops the child senders, so the children run out of commands and quit in the same way.
  if (!stop) co_return;
  const Status stopped = co_await loop->stop();
  // Whoever hears the answer may count on cursors, locks and the session having been released.
  loop.reset();
  // Success sends nothing: the reply sender is dropped on return, and async_stop() reads the
  // closed channel as success.
  if (!stopped) co_await stop->reply.send(stopped.error());
}

Sender<TaskCmd> Task::spawn(std::shared_ptr<const Task> task, std::shared_ptr<const PlanConfig> config,
                            std::shared_ptr<Session> session) {
  // Reads the capacity before the next line moves `config` away.
  auto [sender, receiver] = make_channel<TaskCmd>(config->channel_capacity());
  Runtime::instance().start(run(std::move(task), std::move(receiver), std::move(config), std::move(session)));
  return std::move(sender);
}

std::vector<Sender<TaskCmd>> Task::spawn_children(const std::shared_ptr<const PlanConfig>& config,
                                                  const std::shared_ptr<Session>& session) const {
  std::vector<Sender<TaskCmd>> senders;
  senders.reserve(children.size());
  for (const auto& child : children) senders.push_back(spawn(child, config, session));
  return senders;
}

Async<Status> Task::exec(const Sender<TaskCmd>& commands, TaskArg arg) {
  if (!co_await commands.send(std::move(arg))) co_return internal_error("channel closed");
  co_return {};
}

Async<Status> Task::async_stop(const Sender<TaskCmd>& commands, bool no_wait) {
  // One slot is enough, as the task sends at most one item, its first failure.
  auto [reply, answer] = make_channel<TaskOutput>(1);
  // A second STOP, or one to a task that has quit, is a panic and not a returned error.
  check(commands.send_last(StopCmd{std::move(reply)}), "the task to stop has already ended");
  if (no_wait) co_return {};
  for (uint64_t seconds = 1;; ++seconds) {
    // The one-second limit only paces the log line. The wait itself has no end, since executions
    // queued before the STOP must finish first.
    const auto [item, timed_out] = co_await answer.recv_for(std::chrono::seconds(1));
    if (!timed_out) {
      const Error* error = item ? std::get_if<Error>(&*item) : nullptr;
      co_return error != nullptr ? fail(*error) : Status{};
    }
    logger.debug("Waiting for stop response for {} seconds", seconds);
  }
}

std::string Task::to_string() const { return fmt::format("{}@{}", name, task_id); }

}  // namespace velmora
