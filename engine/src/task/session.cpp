/*
 * Tracks the queries on this node, with their tasks, heartbeats and records. The manager finds a
 * session by its id or by a task id but holds it weakly, so a session lives as long as its users
 * do and takes itself off both maps in its destructor. That destructor locks the manager's mutex,
 * which is why a strong pointer obtained here must outlast the lock. Session data has a mutex of
 * its own, and code that needs both takes them in one step.
 */
#include "task/session.h"

#include "base/panic.h"

namespace velmora {

std::shared_ptr<Session> Session::new_with_uuid(std::string uuid) { return std::make_shared<Session>(std::move(uuid)); }

Session::~Session() { SessionManger::get_instance().clean_unused_session(*this); }

void Session::set_instrument(uint64_t task_id, const Instrumentation& record) {
  const std::scoped_lock lock(mutex_);
  // A new id starts from a zero record, and a known one adds up: runs of 10 and 5 rows give 15.
  instruments_[task_id].merge(record);
}

InstrumentationMap Session::instruments() const {
  const std::scoped_lock lock(mutex_);
  return instruments_;
}

void Session::add_remote_task(const std::string& peer, uint64_t id) {
  const std::scoped_lock lock(mutex_);
  check(remote_tasks_[peer].insert(id).second, "Got duplicate taskid, maybe the remote executor service reboot");
}

void Session::remove_remote_task(const std::string& peer, uint64_t id) {
  const std::scoped_lock lock(mutex_);
  // The peer's set stays listed even when it becomes empty; create_heartbeats() skips it.
  if (const auto tasks = remote_tasks_.find(peer); tasks != remote_tasks_.end()) tasks->second.erase(id);
}

void Session::check_task_timeout(Clock::duration timeout, std::vector<uint64_t>& expired) {
  const std::scoped_lock lock(mutex_);
  const auto now = Clock::now();
  for (const auto& [id, last_heartbeat] : heartbeats_) {
    // The insertion succeeds only the first time, so with a timeout of 30 s a task silent for 31 s
    // is reported now and not again by the next call.
    if (now - last_heartbeat > timeout && expired_.insert(id).second) expired.push_back(id);
  }
}

SessionManger& SessionManger::get_instance() {
  // Never destroyed, because a session that dies during exit still calls it.
  static auto* const manager = new SessionManger;
  return *manager;
}

std::shared_ptr<Session> SessionManger::get_session(const std::string& uuid) {
  const std::scoped_lock lock(mutex_);
  std::weak_ptr<Session>& entry = sessions_[uuid];
  std::shared_ptr<Session> session = entry.lock();
  // Covers both an unknown id, whose entry was just made empty, and one whose session has died but
  // has not yet cleaned up.
  if (!session) entry = session = Session::new_with_uuid(uuid);
  return session;
}

void SessionManger::add_task(const std::shared_ptr<Session>& session, uint64_t id) {
  // Locking both at once avoids a deadlock whatever order other code uses.
  const std::scoped_lock lock(mutex_, session->mutex_);
  check(session->heartbeats_.emplace(id, Clock::now()).second, "Got duplicate taskid {}", id);
  task_index_[id] = session;
}

void SessionManger::remove_task(uint64_t id) {
  // Declared before the lock and so released after it: if this is the last holder, the destructor
  // can take the manager's mutex.
  const std::shared_ptr<Session> session = session_of(id);
  if (!session) return;
  const std::scoped_lock lock(mutex_, session->mutex_);
  task_index_.erase(id);
  session->heartbeats_.erase(id);
  session->expired_.erase(id);
  if (!session->is_canceled() || !session->heartbeats_.empty()) return;

  const auto entry = sessions_.find(session->uuid());
  const auto names_session = [&](const auto& weak) {
    // Neither pointer ordering before the other means the same owner. A newer session under the
    // same id differs and keeps its entry.
    return !weak.owner_before(session) && !session.owner_before(weak);
  };
  if (entry != sessions_.end() && names_session(entry->second)) sessions_.erase(entry);
}

void SessionManger::handle_heatbeats(std::span<const uint64_t> ids) {
  for (const uint64_t id : ids) {
    const std::shared_ptr<Session> session = session_of(id);
    if (!session) continue;
    const std::scoped_lock lock(session->mutex_);
    // Looks the task up again, since remove_task() may have run after session_of(); inserting here
    // would bring back a removed task.
    if (const auto task = session->heartbeats_.find(id); task != session->heartbeats_.end())
      task->second = Clock::now();
  }
}

RemoteTasks SessionManger::create_heartbeats() const {
  RemoteTasks all;
  for (const auto& session : active_sessions()) {
    const std::scoped_lock lock(session->mutex_);
    for (const auto& [peer, ids] : session->remote_tasks_) {
      if (!ids.empty()) all[peer].insert(ids.begin(), ids.end());
    }
  }
  return all;
}

std::set<std::shared_ptr<Session>> SessionManger::active_sessions() const {
  std::set<std::shared_ptr<Session>> active;
  const std::scoped_lock lock(mutex_);
  for (const auto& [id, session] : task_index_) active.insert(session.lock());
  // Tasks whose session has died gave a null pointer above.
  active.erase(nullptr);
  return active;
}

void SessionManger::clean_unused_session(const Session& dropped) {
  const std::scoped_lock lock(mutex_);
  // The id may already name a newer session.
  const auto entry = sessions_.find(dropped.uuid());
  // The strong count is already zero in the destructor, so the dropped session's own entry counts
  // as expired, while that of a live successor stays.
  if (entry != sessions_.end() && entry->second.expired()) sessions_.erase(entry);
  // Needs no session mutex, as nobody holds the session any more. These are the tasks that
  // remove_task() never saw.
  for (const auto& [id, last_heartbeat] : dropped.heartbeats_) task_index_.erase(id);
}

std::shared_ptr<Session> SessionManger::session_of(uint64_t task_id) const {
  const std::scoped_lock lock(mutex_);
  const auto entry = task_index_.find(task_id);
  return entry != task_index_.end() ? entry->second.lock() : nullptr;
}

}  // namespace velmora
