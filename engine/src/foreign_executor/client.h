// Calling the ForeignExecutor service of a peer, and the process-wide cache of idle connections.
//
// A failure of the transport, or a status from the peer, is an InternalErr that describes it. No call blocks a worker.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "foreign_executor/messages.h"
#include "runtime/channel.h"

namespace grpc {
class Channel;
}

namespace velmora {

/// The responses to one Execute. It needs no client once it is open; dropping it cancels the call.
class ResponseStream {
 public:
  class Call;

  explicit ResponseStream(std::unique_ptr<Call> call);
  ResponseStream(ResponseStream&&) noexcept;
  ~ResponseStream();

  /// The next response. A time-out loses nothing. The stream ends without a failure only if the peer ended it so.
  Async<Result<Received<ForeignResponse>>> next_for(Clock::duration limit);

 private:
  std::unique_ptr<Call> call_;
};

/// One connection, for one caller at a time. If it has broken, the next call connects again.
class ForeignExecutorClient {
 public:
  /// Asked once a second while a call has no answer; true cancels the call. Without one, a call waits for ever.
  using GiveUp = std::function<bool()>;

  /// `address` is "http://host:port".
  static Async<Result<ForeignExecutorClient>> connect(std::string address);

  Async<Result<ForeignResponse>> prepare(const ForeignPrepareRequest& request, GiveUp give_up = {});
  Async<Result<ResponseStream>> execute(const ForeignExecRequest& request);
  Async<Result<ForeignResponse>> stop(const ForeignStopRequest& request, GiveUp give_up = {});
  Async<Result<ForeignResponse>> heartbeat(const ForeignHeartBeatRequest& request, GiveUp give_up = {});

 private:
  explicit ForeignExecutorClient(std::string target) : target_(std::move(target)) {}

  Async<Status> reconnect();
  Async<Result<ResponseStream>> start(std::string_view path, const google::protobuf::Message& request);
  Async<Result<ForeignResponse>> call(std::string_view path, const google::protobuf::Message& request, GiveUp give_up);

  std::string target_;
  std::shared_ptr<grpc::Channel> channel_;
};

/// An idle client of this address, or a new one that has connected.
Async<Result<ForeignExecutorClient>> get_connection(std::string address);

/// The client of this address that was handed back last, if any is idle.
std::optional<ForeignExecutorClient> get_cached_connection(const std::string& address);

/// The client stays idle for at most five minutes; then it is closed.
void put_connection(const std::string& address, ForeignExecutorClient client);

/// Closes the clients that were handed back more than five minutes before `now`. The cache does this by itself, as time
/// goes by; a test may pass a later time.
void close_idle_connections(Clock::time_point now);

}  // namespace velmora
