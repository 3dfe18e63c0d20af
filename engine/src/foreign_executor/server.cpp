#include "foreign_executor/server.h"

#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_posix.h>

#include <thread>

#include "base/log.h"
#include "foreign_executor/listener.h"
#include "foreign_executor/server_call.h"
#include "runtime/spawn.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

constexpr Logger logger{"engine::foreign_executor::server"};
constexpr auto kDrainLimit = 65s;
constexpr auto kPollPeriod = 50ms;
constexpr auto kFlushTime = 250ms;

std::atomic<bool> SHUTDOWN = false;

class GrpcServer final : public ForeignExecutorServer, private grpc::CallbackGenericService {
 public:
  GrpcServer(std::unique_ptr<Listener> listener, const ForeignExecutor& handler)
      : handler_(handler), listener_(std::move(listener)) {
    grpc::ServerBuilder builder;
    builder.RegisterCallbackGenericService(this);
    builder.SetMaxReceiveMessageSize(-1);
    builder.SetCompressionAlgorithmSupportStatus(GRPC_COMPRESS_GZIP, false);
    builder.SetCompressionAlgorithmSupportStatus(GRPC_COMPRESS_DEFLATE, false);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, INT_MAX);
    server_ = builder.BuildAndStart();
    if (server_) acceptor_ = std::jthread([this](const std::stop_token& stop) { accept_until(stop); });
  }

  bool is_serving() const { return server_ != nullptr; }
  int port() const override { return listener_->port(); }

  Async<> drain() override {
    acceptor_.request_stop();
    co_await spawn_blocking([this] {
      if (acceptor_.joinable()) acceptor_.join();
    }).join();
    std::atomic<bool> drained = false;
    const JoinHandle<void> shutdown = spawn_blocking([&] {
      server_->Shutdown(std::chrono::system_clock::now() + kDrainLimit);
      drained = true;
    });
    // gRPC also waits for idle clients to acknowledge the goodbye, which one that is not polling never does.
    for (auto last_busy = Clock::now(); !drained; co_await sleep_for(kPollPeriod)) {
      if (open_calls_ > 0) last_busy = Clock::now();
      if (Clock::now() - last_busy > kFlushTime) grpc_server_cancel_all_calls(server_->c_server());
    }
    co_await shutdown.join();
  }

 private:
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    return start_server_call(*context, handler_, open_calls_);
  }

  void accept_until(const std::stop_token& stop) {
    listener_->serve(stop, [this](int connection) { grpc::AddInsecureChannelFromFd(server_.get(), connection); });
  }

  const ForeignExecutor& handler_;
  std::atomic<size_t> open_calls_ = 0;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<grpc::Server> server_;
  std::jthread acceptor_;  // last, so that it ends before what it uses
};

}  // namespace

Result<std::unique_ptr<ForeignExecutorServer>> ForeignExecutorServer::listen(const std::string& address,
                                                                             const ForeignExecutor& handler,
                                                                             std::chrono::milliseconds preface_limit) {
  auto server = std::make_unique<GrpcServer>(TRY(Listener::open(address, preface_limit)), handler);
  if (!server->is_serving()) return internal_error("cannot serve on {}", address);
  return server;
}

Async<Status> spawn_foreign_executor(std::string address) {
  static const auto* const service = new ForeignExecSerivce;
  const auto server = CO_TRY(ForeignExecutorServer::listen(address, *service));
  while (!SHUTDOWN) co_await sleep_for(kPollPeriod);
  logger.debug("got shutdown SIGNAL");
  co_await server->drain();
  co_return {};
}

void shutdown_foreign_executor() { SHUTDOWN = true; }

}  // namespace velmora
