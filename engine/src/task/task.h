// A plan fragment as a unit of execution, and the commands that drive it.
//
// A running task is one coroutine that obeys its command channel, one command at a time: START runs the plan once, and
// STOP ends the task. It spawns its children as tasks of their own, which its plan node starts and reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "runtime/channel.h"
#include "task/config.h"
#include "task/params.h"
#include "task/plan_node.h"
#include "task/session.h"
#include "task/task_output.h"

namespace velmora {

/// The argument of one execution.
struct TaskArg {
  TaskArg with_input(Receiver<TaskOutput> receiver) &&;
  TaskArg with_nl_batch(std::shared_ptr<const NLJoinBatch> batch) &&;

  std::optional<uint64_t> bound;  // the most rows that the consumer will read
  TaskParams params;
  Sender<TaskOutput> output;
  Receiver<TaskOutput> input;                   // only for a worker task, which its starter feeds
  std::shared_ptr<const NLJoinBatch> nl_batch;  // if set, the plan runs in batch mode
};

/// The stopped task sends its first failure, if any, and then drops the sender.
struct StopCmd {
  Sender<TaskOutput> reply;
};

/// START, with its argument, or STOP.
using TaskCmd = std::variant<TaskArg, StopCmd>;

struct Task {
  static constexpr std::string_view type_name = "Task";
  static constexpr auto fields() {
    return std::tuple{field("task_id", &Task::task_id),
                      field("name", &Task::name),
                      field("plan", &Task::plan),
                      field("resultattrs", &Task::resultattrs),
                      field("children", &Task::children),
                      field("paramset", &Task::paramset),
                      field("extern_paramset", &Task::extern_paramset)};
  }

  /// The run loop. It ends after STOP, or when all command senders are gone.
  static Async<> run(std::shared_ptr<const Task> task, Receiver<TaskCmd> commands,
                     std::shared_ptr<const PlanConfig> config, std::shared_ptr<Session> session);

  /// Starts the run loop detached, and gives its command channel.
  static Sender<TaskCmd> spawn(std::shared_ptr<const Task> task, std::shared_ptr<const PlanConfig> config,
                               std::shared_ptr<Session> session);

  std::vector<Sender<TaskCmd>> spawn_children(const std::shared_ptr<const PlanConfig>& config,
                                              const std::shared_ptr<Session>& session) const;

  /// Queues a START. Fails if the task has ended or has been sent STOP; a START that was queued is sure to run.
  static Async<Status> exec(const Sender<TaskCmd>& commands, TaskArg arg);

  /// Queues STOP behind the running and the waiting executions and, unless `no_wait`, gives the task's answer.
  static Async<Status> async_stop(const Sender<TaskCmd>& commands, bool no_wait = false);

  /// name@task_id
  std::string to_string() const;

  uint64_t task_id = 0;  // the planner's id, under which the instrumentation record is kept
  std::string name;
  Plan plan;
  std::vector<ColumnType> resultattrs;
  std::vector<std::shared_ptr<const Task>> children;
  std::set<uint32_t> paramset;  // the statement parameters that the fragment reads
  std::set<uint32_t> extern_paramset;
};

}  // namespace velmora
