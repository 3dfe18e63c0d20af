// The plugin's entry: its declaration, its system variables, and the service thread that owns the executor's life.
//
// The host's own thread runs no executor work. It starts the service thread, and at shutdown asks it to end and waits.

#include <atomic>
#include <thread>

#include "base/log.h"
#include "base/panic_location.h"
#include "cshim/common.h"
#include "foreign_executor/heartbeats.h"
#include "foreign_executor/server.h"
#include "host/server.h"
#include "index_cursor.h"
#include "plan/catalog.h"
#include "runtime/spill_file.h"
#include "runtime/thread_hooks.h"
#include "seqscan_cursor.h"
#include "task/engine_rt.h"

namespace velmora {
namespace {

constexpr Logger logger{"velmora_sn"};

int ostrevin_port = 0;
const char* ostrevin_data_dir = nullptr;

// Never destroyed: a host that exits without running its observers must not be aborted by a joinable thread.
std::thread& ostrevin_thread = *new std::thread;
// Becomes true when the service thread has finished its work, whether or not that succeeded.
std::atomic<bool> SHUTDOWN = false;

// Makes a path fit for one line of the log: a tab becomes \t, and bytes outside printable ASCII
// become hexadecimal, such as \x07.
std::string quoted(std::string_view path) {
  std::string text = "\"";
  for (const char byte : path) {
    constexpr std::string_view kSpecial = "\"\\\t\r\n";
    if (const size_t special = kSpecial.find(byte); special != kSpecial.npos) {
      // The letters stand in the order of kSpecial, so a tab, found at 2, picks the t.
      text += {'\\', R"("\trn)"[special]};
    } else if (byte >= ' ' && byte <= '~') {
      text += byte;
    } else {
      text += fmt::format("\\x{:02x}", static_cast<uint8_t>(byte));
    }
  }
  return text += '"';
}

// Runs for as long as the foreign executor does. The hooks and cursor factories are set before the
// first spawn, so that tasks find them in place.
Status serve() {
  set_panic_hook();
  register_plan_nodes();
  // A factory that is already set is kept.
  if (!INDEX_CURSOR_OPEN) INDEX_CURSOR_OPEN = open_innodb_index_cursor;
  if (!SEQSCAN_CURSOR_OPEN) SEQSCAN_CURSOR_OPEN = open_innodb_seqscan_cursor;
  thread_init = [] { host::my_thread_init(); };
  thread_deinit = host::my_thread_end;

  logger.info("Starting heartbeats check service");
  // Not waited for here; shut_down tells the loop to end.
  spawn(heartbeats_check_loop());

  const std::string address = fmt::format("0.0.0.0:{}", ostrevin_port);
  logger.info("Starting fe service, url: {}", address);
  TRY(spawn_and_wait(spawn_foreign_executor(address)));
  logger.info("Fe service quit");
  return {};
}

// The heartbeat loop is told to end before the runtime that carries it is shut down.
Status shut_down() {
  shutdown_heatbeats_loop();
  EngineRT::get_instance().shutdown();
  return {};
}

// An exception that left the service thread would terminate the whole host process, so it ends
// here as a line in the log.
void run_guarded(Status (*step)()) {
  try {
    if (const Status status = step(); !status) logger.error("Fe service quit with error: {}", status.error().text());
  } catch (...) {
    logger.error("Fe service quit with error: {}", downcast_err(std::current_exception()));
  }
}

void service_thread() {
  run_guarded(serve);
  // Runs even if serve failed, since its tasks may have been started by then.
  run_guarded(shut_down);
  // Must precede the notification, because a woken waiter looks at the value again and would go
  // back to sleep on false.
  SHUTDOWN = true;
  SHUTDOWN.notify_all();
}

void ostrevin_shutdown_observer() {
  // There is nothing to wait for if the thread was not started or has been joined already.
  if (!ostrevin_thread.joinable()) return;
  // Ends the wait inside serve, after which the service thread goes on to shut_down. Waiting
  // before this request would block the host for good.
  shutdown_foreign_executor();
  SHUTDOWN.wait(false);
  ostrevin_thread.join();
  deinit_common();  // only now is no task left that could use the reader pool or a host session
}

// Gives 0 on success and 1 on failure. Exceptions are caught, as the host calls this through a
// plain function pointer. A data directory that cannot be set is logged and does not stop the
// start.
int velmora_plugin_init(host::PluginHandle plugin) {
  try {
    init_logger();
    init_common();
    register_shutdown_observer(plugin, ostrevin_shutdown_observer);
    if (ostrevin_data_dir != nullptr && !set_engine_datadir(ostrevin_data_dir)) {
      logger.error("failed to set ostrevin_data_dir to {}", quoted(ostrevin_data_dir));
    }
    // Assigning to a std::thread that is still joinable terminates the process.
    if (ostrevin_thread.joinable()) ostrevin_thread.detach();
    // Cleared before the thread starts; afterwards it could wipe out the true of a thread that
    // ended at once.
    SHUTDOWN = false;
    ostrevin_thread = std::thread(service_thread);
    return 0;
  } catch (...) {
    logger.error("cannot start: {}", downcast_err(std::current_exception()));
    return 1;
  }
}

constexpr host::IntVariable kPort{
    .header = {host::kVariableInt | host::kVariableReadOnly, "port",
               "the port of velmora_sn --- ostrevin vectorized pipelined executor"},
    .value = &ostrevin_port,
    .default_value = 8080,
    .minimum = 1,
    .maximum = 65536,
    .block_size = 0,
};

constexpr host::StringVariable kDataDir{
    .header = {host::kVariableString | host::kVariableReadOnly | host::kVariableOptionalArgument |
                   host::kVariableHostAllocated,
               "data_dir", "velmora_sn's data directory"},
    .value = &ostrevin_data_dir,
    .default_value = "/tmp",
};

// The null pointer ends the list for the host.
constexpr const host::SystemVariable* kSystemVariables[] = {&kPort.header, &kDataDir.header, nullptr};
constexpr host::DaemonDescriptor kDaemon{host::kDaemonInterfaceVersion};

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the host chose these names
extern "C" {
[[gnu::visibility("default")]] int _mysql_plugin_interface_version_ = host::kPluginInterfaceVersion;
// Lets the host step through the declarations by the size they were built with, even if its own
// struct differs.
[[gnu::visibility("default")]] int _mysql_sizeof_struct_st_plugin_ = sizeof(host::PluginDeclaration);
// The empty second entry marks the end of the declarations.
[[gnu::visibility("default")]] host::PluginDeclaration _mysql_plugin_declarations_[] = {
    {
        .type = host::kDaemonPlugin,
        .descriptor = &kDaemon,
        .name = "velmora_sn",
        .author = "The velmora_sn developers",
        .description = "ostrevin vectorized and pipelined executor, the storage node plugin",
        .licence = host::kLicenceGpl,
        .init = velmora_plugin_init,
        .version = 0x0100,
        .system_variables = kSystemVariables,
    },
    {},
};
}
// NOLINTEND(bugprone-reserved-identifier)

}  // namespace velmora
