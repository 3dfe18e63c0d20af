#include "foreign_executor/server.h"

#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <charconv>

#include "base/log.h"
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

/// gRPC would take a port such as 65536 for "any".
bool has_valid_port(std::string_view address) {
  const size_t colon = address.rfind(':');
  if (colon == address.npos) return false;
  uint16_t port = 0;
  const auto [end, failure] = std::from_chars(address.begin() + colon + 1, address.end(), port);
  return failure == std::errc{} && end == address.end();
}

class GrpcServer final : public ForeignExecutorServer, private grpc::CallbackGenericService {
 public:
  GrpcServer(const std::string& address, const ForeignExecutor& handler) : handler_(handler) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort(address, grpc::InsecureServerCredentials(), &port_);
    builder.RegisterCallbackGenericService(this);
    builder.SetMaxReceiveMessageSize(-1);
    builder.SetCompressionAlgorithmSupportStatus(GRPC_COMPRESS_GZIP, false);
    builder.SetCompressionAlgorithmSupportStatus(GRPC_COMPRESS_DEFLATE, false);
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);  // or a second node would silently share a taken port
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, INT_MAX);
    server_ = builder.BuildAndStart();
  }

  bool is_listening() const { return server_ != nullptr; }
  int port() const override { return port_; }

  Async<> drain() override {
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

  const ForeignExecutor& handler_;
  std::atomic<size_t> open_calls_ = 0;
  int port_ = 0;
  std::unique_ptr<grpc::Server> server_;
};

}  // namespace

Result<std::unique_ptr<ForeignExecutorServer>> ForeignExecutorServer::listen(const std::string& address,
                                                                             const ForeignExecutor& handler) {
  if (!has_valid_port(address)) return internal_error("invalid socket address syntax: {}", address);
  auto server = std::make_unique<GrpcServer>(address, handler);
  if (!server->is_listening())
    return internal_error("cannot listen on {}: the address is in use or not local", address);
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
