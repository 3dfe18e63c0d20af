/*
 * Counts the threads registered with the host and keeps the observers to be told of a shutdown. A
 * flag in each thread pairs its registration with one removal, and the list of observers is
 * changed and copied under observer_mutex.
 */
#include "host/server.h"

#include <mutex>
#include <utility>
#include <vector>

namespace velmora::host {
namespace {

thread_local bool thread_is_registered = false;
std::atomic<size_t> registered_threads = 0;

std::mutex observer_mutex;
std::vector<const Server_state_observer*> observers;

}  // namespace

std::atomic<bool> mysqld_server_started = false;
unsigned lower_case_table_names = 0;
bool srv_read_only_mode = false;

bool my_thread_init() {
  // A repeated call in the same thread finds the flag set and counts nothing.
  if (!std::exchange(thread_is_registered, true)) ++registered_threads;
  return false;
}

void my_thread_end() {
  if (std::exchange(thread_is_registered, false)) --registered_threads;
}

size_t registered_thread_count() { return registered_threads; }

int register_server_state_observer(const Server_state_observer* observer, PluginHandle) {
  // A different length means that the observer was built with another layout of the struct.
  if (observer->len != sizeof(Server_state_observer)) return 1;
  std::lock_guard lock(observer_mutex);
  observers.push_back(observer);
  return 0;
}

void run_shutdown_observers() {
  std::unique_lock lock(observer_mutex);
  const auto snapshot = observers;
  // A hook takes its plugin's locks, under which that plugin registers observers.
  lock.unlock();

  Server_state_param param;
  // The outer loop makes every before hook run ahead of the first after hook.
  for (auto hook : {&Server_state_observer::before_server_shutdown, &Server_state_observer::after_server_shutdown}) {
    for (const Server_state_observer* observer : snapshot) {
      if (observer->*hook) (observer->*hook)(&param);
    }
  }
}

}  // namespace velmora::host
