#include "foreign_executor/server_call.h"

#include "base/log.h"
#include "base/panic_location.h"
#include "foreign_executor/wire.h"
#include "runtime/spawn.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::foreign_executor::server"};
constexpr size_t kResponseCapacity = 10;

ForeignResponse panic_response(const std::exception_ptr& payload) {
  logger.error("request handler failed: {}", decorate_error(payload));
  return make_err_response(downcast_err(payload));
}

/// A handler that fails must not leave a stream that looks complete.
Async<> execute_guarded(const ForeignExecutor& handler, ForeignExecRequest request, Sender<ForeignResponse> responses) {
  const Outcome<void> outcome = co_await catch_panic(handler.execute(std::move(request), responses));
  if (!outcome) responses.send_last(panic_response(outcome.error()));
}

/// The On... methods run on gRPC's threads, which the host does not know and which must not block: handlers run
/// on the workers. The call may be gone as soon as it has been finished.
class ServerCall final : public grpc::ServerGenericBidiReactor {
 public:
  ServerCall(grpc::GenericCallbackServerContext& context, const ForeignExecutor& handler,
             std::atomic<size_t>& open_calls)
      : context_(context), handler_(handler), open_calls_(open_calls) {
    ++open_calls_;
    constexpr std::array kPaths = {kPreparePath, kExecutePath, kStopPath, kHeartbeatPath};
    if (std::ranges::find(kPaths, path()) != kPaths.end()) {
      StartRead(&buffer_);
    } else {
      Finish({grpc::UNIMPLEMENTED, ""});
    }
  }

 private:
  void OnReadDone(bool ok) override {
    if (!ok) return Finish({grpc::INTERNAL, "Missing request message."});
    try {
      Runtime::instance().start(serve());
    } catch (...) {
      Finish({grpc::UNAVAILABLE, downcast_err(std::current_exception())});
    }
  }

  // Going on from here spares a stream that is ahead of its caller two thread switches per frame.
  void OnWriteDone(bool ok) override {
    if (ok && following_) return write(*std::exchange(following_, std::nullopt));
    if (auto queued = ok ? responses_.receiver.try_recv() : std::nullopt) return write(*std::move(queued));
    written_.sender.try_send(ok);
  }

  void OnCancel() override { responses_.receiver.close(); }

  void OnDone() override {
    std::atomic<size_t>& open_calls = open_calls_;
    delete this;
    --open_calls;
  }

  Async<> serve() {
    const Outcome<grpc::Status> status = co_await catch_panic(dispatch());
    if (!status) {
      Finish({grpc::INTERNAL, downcast_err(status.error())});
    } else if (status->ok() && path() != kExecutePath) {
      StartWriteAndFinish(&buffer_, {}, *status);
    } else {
      Finish(*status);
    }
  }

  Async<grpc::Status> dispatch() {
    if (path() == kExecutePath) return serve_stream();
    if (path() == kPreparePath) return serve_unary(&ForeignExecutor::prepare);
    if (path() == kStopPath) return serve_unary(&ForeignExecutor::stop);
    return serve_unary(&ForeignExecutor::heartbeat, peer_address());
  }

  /// Leaves the answer in the buffer.
  template <class Request, class... Extra>
  Async<grpc::Status> serve_unary(Async<ForeignResponse> (ForeignExecutor::*method)(Request, Extra...) const,
                                  Extra... extra) {
    Request request;
    if (grpc::Status decoded = decode_message(buffer_, request); !decoded.ok()) co_return decoded;
    Outcome<ForeignResponse> response = co_await catch_panic((handler_.*method)(std::move(request), extra...));
    buffer_ = encode_response(response ? *std::move(response) : panic_response(response.error()));
    co_return grpc::Status::OK;
  }

  Async<grpc::Status> serve_stream() {
    ForeignExecRequest request;
    if (grpc::Status decoded = decode_message(buffer_, request); !decoded.ok()) co_return decoded;
    const JoinHandle<void> handler = spawn(execute_guarded(handler_, std::move(request), std::move(responses_.sender)));
    StartSendInitialMetadata();

    while (std::optional<ForeignResponse> response = co_await responses_.receiver.recv()) {
      write(*std::move(response));
      if (co_await written_.receiver.recv() == false) {
        responses_.receiver.close();
        co_return grpc::Status::CANCELLED;
      }
    }
    if (context_.IsCancelled()) co_return grpc::Status::CANCELLED;
    co_await handler.join();
    co_return grpc::Status::OK;
  }

  /// gRPC may hold a frame back for coalescing only if another is sure to follow at once.
  void write(ForeignResponse response) {
    buffer_ = encode_response(std::move(response));
    following_ = responses_.receiver.try_recv();
    StartWrite(&buffer_, following_ ? grpc::WriteOptions().set_buffer_hint() : grpc::WriteOptions());
  }

  std::string_view path() const {
    const std::string_view target = context_.method();
    return target.substr(0, target.find('?'));
  }

  /// gRPC puts the address family in front: "ipv4:127.0.0.1:4711".
  std::string peer_address() const {
    const std::string peer = context_.peer();
    return peer.substr(peer.find(':') + 1);
  }

  grpc::GenericCallbackServerContext& context_;
  const ForeignExecutor& handler_;
  std::atomic<size_t>& open_calls_;
  grpc::ByteBuffer buffer_;  // the request, and then each response in turn
  std::optional<ForeignResponse> following_;
  Channel<ForeignResponse> responses_ = make_channel<ForeignResponse>(kResponseCapacity);
  Channel<bool> written_ = make_channel<bool>(1);
};

}  // namespace

grpc::ServerGenericBidiReactor* start_server_call(grpc::GenericCallbackServerContext& context,
                                                  const ForeignExecutor& handler, std::atomic<size_t>& open_calls) {
  return new ServerCall(context, handler, open_calls);
}

}  // namespace velmora
