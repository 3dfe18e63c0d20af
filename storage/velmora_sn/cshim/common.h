// Start and end of the storage layer.
#pragma once

extern "C" {

using Shutdown_observer_func = void (*)();

/// Starts the pool of reader threads. Called once, before anything else of the layer.
void init_common();

/// Stops the reader threads and destroys the pooled host sessions. Every cursor must have been closed.
void deinit_common();

/// Has `f` run once before the host shuts down, however often it is registered. `f` must not register another.
void register_shutdown_observer(void* plugin, Shutdown_observer_func f);
}
