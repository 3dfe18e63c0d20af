// A query as this node knows it: the cancel flag that all its tasks share, its tasks here and on peers, and the records
// of those that have stopped. Everything here is thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "task/instrument.h"

namespace velmora {

/// Task ids by the address of the peer that runs them.
using RemoteTasks = std::map<std::string, std::set<uint64_t>>;

class Session {
 public:
  /// A session that the manager does not list; SessionManger::get_session makes the ones that it does.
  static std::shared_ptr<Session> new_with_uuid(std::string uuid);
  explicit Session(std::string uuid) : uuid_(std::move(uuid)) {}
  ~Session();

  const std::string& uuid() const { return uuid_; }

  /// Final, and seen by every task of the query.
  void cancel() { canceled_ = true; }
  bool is_canceled() const { return canceled_; }
  /// Fails with TaskCancel once cancelled. Long loops call this once per block.
  Status check_canceled() const { return is_canceled() ? fail(Error::task_cancel()) : Status{}; }

  /// Merges the record into the one that the id may already have.
  void set_instrument(uint64_t task_id, const Instrumentation& record);
  InstrumentationMap instruments() const;

  /// Tasks on peers get heartbeats for as long as they are listed. Listing one twice is a panic.
  void add_remote_task(const std::string& peer, uint64_t id);
  void remove_remote_task(const std::string& peer, uint64_t id);

  /// Appends the local tasks whose last heartbeat is older than `timeout`, each only once: until SessionManger's
  /// remove_task() forgets it, a task that has been handed out is being ended.
  void check_task_timeout(Clock::duration timeout, std::vector<uint64_t>& expired);

 private:
  friend class SessionManger;

  const std::string uuid_;
  std::atomic<bool> canceled_ = false;

  mutable std::mutex mutex_;
  InstrumentationMap instruments_;
  RemoteTasks remote_tasks_;
  std::map<uint64_t, Clock::time_point> heartbeats_;
  std::set<uint64_t> expired_;
};

/// Finds sessions by their id or by one of their tasks. It holds them weakly.
class SessionManger {
 public:
  static SessionManger& get_instance();

  /// The live session of this id, or a new one.
  std::shared_ptr<Session> get_session(const std::string& uuid);

  /// Registers a local task, with its first heartbeat.
  void add_task(const std::shared_ptr<Session>& session, uint64_t id);
  /// With the last task of a cancelled session its id becomes free, even if a straggling worker still holds it.
  void remove_task(uint64_t id);

  /// Refreshes the listed tasks; unknown ids are ignored.
  void handle_heatbeats(std::span<const uint64_t> ids);
  /// The remote tasks of all sessions. No peer's set is empty.
  RemoteTasks create_heartbeats() const;

  /// The sessions that have local tasks.
  std::set<std::shared_ptr<Session>> active_sessions() const;

 private:
  friend Session;

  void clean_unused_session(const Session& dropped);
  std::shared_ptr<Session> session_of(uint64_t task_id) const;

  // No session may lose its last holder under this mutex.
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<Session>> sessions_;
  std::unordered_map<uint64_t, std::weak_ptr<Session>> task_index_;
};

}  // namespace velmora
