// The engine as its service sees it: the run time, and the registry of the root tasks that have been prepared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "runtime/spawn.h"
#include "task/task.h"

namespace velmora {

struct TaskInfo {
  Sender<TaskCmd> commands;  // the only long-lived sender: when it goes, the run loop ends
  std::shared_ptr<Session> session;
  std::shared_ptr<const PlanConfig> config;
};

class EngineRT {
 public:
  /// The first call starts the run time. Never destroyed.
  static EngineRT& get_instance();

  /// Starts the task's run loop and gives the id under which it is registered. Ids start at 1 and are never reused.
  uint64_t spawn_task(std::shared_ptr<const Task> task, std::shared_ptr<const PlanConfig> config,
                      std::shared_ptr<Session> session);

  Result<std::shared_ptr<const TaskInfo>> lookup_task(uint64_t id) const;
  Result<Sender<TaskCmd>> task_cmd_channel(uint64_t id) const;

  /// Unregisters the task, cancels its whole session and waits until the task has stopped. Gives that session, or null
  /// if there is no such task.
  Async<Result<std::shared_ptr<Session>>> async_task_end(uint64_t id);

  /// Cancels and drops all tasks, and joins all threads of the run time. Not to be called from one of them.
  void shutdown();

 private:
  EngineRT() = default;

  std::shared_ptr<const TaskInfo> unregister(uint64_t id);

  Runtime& runtime_ = Runtime::instance();
  std::atomic<uint64_t> next_id_ = 1;
  mutable std::shared_mutex mutex_;
  std::unordered_map<uint64_t, std::shared_ptr<const TaskInfo>> tasks_;
};

}  // namespace velmora
