// The server side of the ForeignExecutor service, and this node's implementation of it.
#pragma once

#include <string>

#include "foreign_executor/messages.h"
#include "runtime/channel.h"

namespace velmora {

/// Handlers run on the workers, many at once, and run to their end even if the caller has gone. They report failures in
/// responses of kind 1, never as a gRPC status.
class ForeignExecutor {
 public:
  virtual ~ForeignExecutor() = default;

  virtual Async<ForeignResponse> prepare(ForeignPrepareRequest request) const = 0;
  /// The stream ends when `responses` is dropped; the channel closes when the caller goes away.
  virtual Async<> execute(ForeignExecRequest request, Sender<ForeignResponse> responses) const = 0;
  virtual Async<ForeignResponse> stop(ForeignStopRequest request) const = 0;
  virtual Async<ForeignResponse> heartbeat(ForeignHeartBeatRequest request, std::string peer) const = 0;
};

/// Serves from the task registry and the session manager.
class ForeignExecSerivce final : public ForeignExecutor {
 public:
  Async<ForeignResponse> prepare(ForeignPrepareRequest request) const override;
  Async<> execute(ForeignExecRequest request, Sender<ForeignResponse> responses) const override;
  Async<ForeignResponse> stop(ForeignStopRequest request) const override;
  Async<ForeignResponse> heartbeat(ForeignHeartBeatRequest request, std::string peer) const override;
};

/// Kind 1, with an error frame that holds an InternalErr of this detail.
ForeignResponse make_err_response(std::string detail);

}  // namespace velmora
