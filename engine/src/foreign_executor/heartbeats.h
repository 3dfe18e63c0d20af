// A prepared task lives for as long as whoever prepared it keeps naming it in Heartbeat calls. One loop ends the tasks
// here that nobody names any more; another names the tasks that this node has prepared on peers.
#pragma once

#include <vector>

#include "runtime/spawn.h"

namespace velmora {

/// Once a second, ends the tasks that have had no heartbeat for 60 seconds, and lets go of idle buffer memory. Making
/// the loop clears what an earlier shutdown_heatbeats_loop() has set, so it runs until the next one.
Async<> heartbeats_check_loop();

/// One pass of that loop. Each task is ended by an operation of its own, so that none can hold up the others.
std::vector<JoinHandle<void>> end_expired_tasks(Clock::duration timeout);

/// Starts heartbeats_loop() on the first call in the process.
void start_heartbeats_loop();

/// Once a second, sends each peer one Heartbeat for all our tasks there.
Async<> heartbeats_loop();

/// Ends both loops before their next pass.
void shutdown_heatbeats_loop();

}  // namespace velmora
