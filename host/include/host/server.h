// The state of the server process: its settings, its threads and the observers of its life cycle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/plugin.h"

namespace velmora::host {

/// False until the tables can be opened.
extern std::atomic<bool> mysqld_server_started;
/// When not 0, schemas and tables are kept under their lower-case names.
extern unsigned lower_case_table_names;
extern bool srv_read_only_mode;

/// Makes the calling thread known to the host; true on failure. A second call does nothing.
bool my_thread_init();
/// Undoes `my_thread_init`.
void my_thread_end();
/// How many threads are between the two calls.
size_t registered_thread_count();

struct Server_state_param {};

/// Hooks into the life cycle of the server. This host starts plugins once it is up, so only the shutdown hooks run.
struct Server_state_observer {
  using Hook = int (*)(Server_state_param*);

  uint32_t len;
  Hook before_handle_connection;
  Hook before_recovery;
  Hook after_engine_recovery;
  Hook after_recovery;
  Hook before_server_shutdown;
  Hook after_server_shutdown;
  Hook after_dd_upgrade_from_57;
};

/// `observer` must live as long as the process. Gives 0 on success.
int register_server_state_observer(const Server_state_observer* observer, PluginHandle plugin);

/// Runs the before-shutdown hooks of all observers, then their after-shutdown hooks.
void run_shutdown_observers();

}  // namespace velmora::host
