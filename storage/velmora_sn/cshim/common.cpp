#include "cshim/common.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "host/server.h"

namespace {

std::mutex shutdown_observer_mutex;
std::vector<Shutdown_observer_func> shutdown_cbs;
bool observer_registered = false;

int ostrevin_observer_dummy(velmora::host::Server_state_param*) { return 0; }

int ostrevin_before_server_shutdown(velmora::host::Server_state_param*) {
  std::lock_guard lock(shutdown_observer_mutex);
  for (Shutdown_observer_func callback : std::exchange(shutdown_cbs, {})) callback();
  return 0;
}

constexpr velmora::host::Server_state_observer kObserver{
    .len = sizeof(velmora::host::Server_state_observer),
    .before_handle_connection = ostrevin_observer_dummy,
    .before_recovery = ostrevin_observer_dummy,
    .after_engine_recovery = ostrevin_observer_dummy,
    .after_recovery = ostrevin_observer_dummy,
    .before_server_shutdown = ostrevin_before_server_shutdown,
    .after_server_shutdown = ostrevin_observer_dummy,
    .after_dd_upgrade_from_57 = ostrevin_observer_dummy,
};

}  // namespace

void init_common() {}

void deinit_common() {}

void register_shutdown_observer(void* plugin, Shutdown_observer_func f) {
  std::lock_guard lock(shutdown_observer_mutex);
  if (std::ranges::find(shutdown_cbs, f) == shutdown_cbs.end()) shutdown_cbs.push_back(f);
  if (!std::exchange(observer_registered, true)) velmora::host::register_server_state_observer(&kObserver, plugin);
}
