// velmora_host: a small in-memory server that loads the plugin, for development, tests and benchmarks.

#include <fmt/core.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>

#include "dump/loader.h"
#include "host/server.h"
#include "options.h"
#include "plugin_library.h"

namespace velmora::host {
namespace {

constexpr std::string_view kUsage =
    R"(Usage: velmora_host --plugin-load=FILE [--tables=DIR] [--<plugin>_<variable>=VALUE]...

Loads tables into memory, starts a plugin on them and runs until SIGTERM or SIGINT.

  --plugin-load=FILE
      the plugin library; with --help, its system variables are listed as well
  --tables=DIR
      load DIR/<schema>/<table>.sql and <table>.txt, as written by mysqldump --tab
  --lower-case-table-names=0|1
      with 1, schema and table names are not case-sensitive (default: 0)
  --help
      show this text
)";

/// Must run before any thread starts, so that only `sigwait` ever receives these signals.
sigset_t block_stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // A new thread inherits the signal mask of the thread that starts it, so blocking here also
  // covers threads started later.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void run(Options options) {
  const sigset_t stop_signals = block_stop_signals();
  // Without this, a write to a connection that the peer has closed would end the process; now the
  // write fails with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  std::optional<PluginLibrary> plugin;
  if (const auto path = options.take("plugin-load")) plugin.emplace(path->required_value());
  // Handled after the library is loaded, so that its variables can be listed, and before unknown
  // options or a missing plugin are reported.
  if (options.take("help")) {
    fmt::print("{}{}", kUsage, plugin ? plugin->describe_variables() : "");
    return;
  }
  if (plugin) plugin->set_variables(options);
  if (const auto option = options.take("lower-case-table-names")) lower_case_table_names = option->integer_value(0, 1);
  const auto tables = options.take("tables");
  // Has to follow the last `take`. As it precedes the check for the plugin, a misspelled
  // `--plugin-laod=x` is reported as unknown, not as missing.
  options.refuse_remaining();
  if (!plugin) throw std::runtime_error("option '--plugin-load' is required; see --help");

  // The plugin's init runs with the tables loaded, and loading runs with `lower_case_table_names`
  // already set.
  if (tables) load_tables(tables->required_value());
  mysqld_server_started = true;
  plugin->init();

  int received = 0;
  sigwait(&stop_signals, &received);
  // The observers run before the plugins are deinitialized.
  run_shutdown_observers();
  plugin->deinit();
}

}  // namespace
}  // namespace velmora::host

int main(int argc, char** argv) {
  try {
    velmora::host::run(velmora::host::Options({argv + 1, argv + argc}));
    return EXIT_SUCCESS;
  } catch (const std::exception& error) {
    fmt::print(stderr, "velmora_host: {}\n", error.what());
    return EXIT_FAILURE;
  }
}
