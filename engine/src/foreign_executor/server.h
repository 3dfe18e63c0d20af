// The gRPC server: plain TCP, HTTP/2 only, no compression and no limit on message sizes.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "runtime/async.h"

namespace velmora {

class ForeignExecutor;

class ForeignExecutorServer {
 public:
  /// As long as gRPC's own listener waits for a new connection's handshake.
  static constexpr std::chrono::milliseconds kPrefaceLimit = std::chrono::seconds(120);

  /// Starts serving on "host:port"; port 0 takes any free one. The handler must outlive the run time's work. A
  /// connection that has not sent the HTTP/2 preface within `preface_limit` is closed.
  static Result<std::unique_ptr<ForeignExecutorServer>> listen(const std::string& address,
                                                               const ForeignExecutor& handler,
                                                               std::chrono::milliseconds preface_limit = kPrefaceLimit);
  virtual ~ForeignExecutorServer() = default;

  virtual int port() const = 0;

  /// Takes no more calls and waits for the open ones. Those still open after 65 seconds are cancelled: no heartbeat can
  /// have arrived meanwhile, so their tasks have expired.
  virtual Async<> drain() = 0;
};

/// Serves this node's tasks on the address until shutdown_foreign_executor() is called, and then drains.
Async<Status> spawn_foreign_executor(std::string address);

/// Any thread may call this at any time, also before serving has begun.
void shutdown_foreign_executor();

}  // namespace velmora
