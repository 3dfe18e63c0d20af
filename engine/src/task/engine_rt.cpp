/*
 * Keeps the registry of root tasks and controls their life from spawn to stop. The mutex guards
 * only the map: entries are shared pointers, so a caller can go on using one after it has been
 * unregistered.
 */
#include "task/engine_rt.h"

namespace velmora {

EngineRT& EngineRT::get_instance() {
  // A pointer that is never deleted, so no destructor runs at process exit while other threads may
  // still use the engine.
  static auto* const engine = new EngineRT;
  return *engine;
}

uint64_t EngineRT::spawn_task(std::shared_ptr<const Task> task, std::shared_ptr<const PlanConfig> config,
                              std::shared_ptr<Session> session) {
  const uint64_t id = next_id_++;
  // Config and session are copied here because the next line moves them into the registry entry.
  Sender<TaskCmd> commands = Task::spawn(std::move(task), config, session);
  auto info = std::make_shared<const TaskInfo>(std::move(commands), std::move(session), std::move(config));
  const std::scoped_lock lock(mutex_);
  tasks_.emplace(id, std::move(info));
  return id;
}

Result<std::shared_ptr<const TaskInfo>> EngineRT::lookup_task(uint64_t id) const {
  const std::shared_lock lock(mutex_);
  const auto entry = tasks_.find(id);
  if (entry == tasks_.end()) return internal_error("invalid task id: {}", id);
  return entry->second;
}

Result<Sender<TaskCmd>> EngineRT::task_cmd_channel(uint64_t id) const { return TRY(lookup_task(id))->commands; }

Async<Result<std::shared_ptr<Session>>> EngineRT::async_task_end(uint64_t id) {
  const std::shared_ptr<const TaskInfo> info = unregister(id);
  if (!info) co_return nullptr;
  // Cancelling comes before the stop, so that work still running is told to give up instead of
  // being waited for to its end.
  info->session->cancel();
  const Status stopped = co_await Task::async_stop(info->commands);
  // A cancel error is the expected outcome of the line above and counts as a clean stop; other
  // errors are passed on.
  if (!stopped && !stopped.error().is_cancel()) co_return fail(stopped.error());
  co_return info->session;
}

std::shared_ptr<const TaskInfo> EngineRT::unregister(uint64_t id) {
  const std::scoped_lock lock(mutex_);
  // Finding and removing are one step under the lock, so of two concurrent calls for an id only
  // one gets the task.
  const auto entry = tasks_.extract(id);
  return entry.empty() ? nullptr : entry.mapped();
}

void EngineRT::shutdown() {
  {
    // The inner scope releases the lock before the threads are joined, since one of them might be
    // waiting for it.
    const std::scoped_lock lock(mutex_);
    for (const auto& [id, info] : tasks_) info->session->cancel();
    tasks_.clear();
  }
  runtime_.shutdown();
}

}  // namespace velmora
