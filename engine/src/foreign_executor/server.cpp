#include "foreign_executor/server.h"

#include <arpa/inet.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/server_posix.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <thread>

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

/// A listening TCP socket of one address family. Given 0.0.0.0, gRPC would listen on IPv6 as well, which a firewall
/// written for IPv4 does not expect of a port without authentication.
class Listener {
 public:
  static Result<Listener> open(std::string_view address) {
    sockaddr_storage storage{};
    const std::optional<socklen_t> length = parse(address, storage);
    if (!length) return internal_error("invalid socket address syntax: {}", address);

    Listener listener(::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    const bool bound =
        listener.fd_ >= 0 && ::setsockopt(listener.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        (storage.ss_family != AF_INET6 || ::setsockopt(listener.fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0) &&
        ::bind(listener.fd_, reinterpret_cast<const sockaddr*>(&storage), *length) == 0 &&
        ::listen(listener.fd_, SOMAXCONN) == 0;
    if (!bound) return internal_error("cannot listen on {}: {}", address, std::strerror(errno));
    return listener;
  }

  Listener(Listener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  Listener& operator=(Listener&&) = delete;
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }

  int port() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
    return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                               : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
  }

  /// A new connection, non-blocking and without Nagle's delay, or -1 if none came within `limit`.
  int accept(std::chrono::milliseconds limit) const {
    pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1) return -1;
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) {
      // Out of descriptors the connection stays pending, and the socket ready: wait rather than spin.
      std::this_thread::sleep_for(limit);
      return -1;
    }
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return connection;
  }

 private:
  explicit Listener(int fd) : fd_(fd) {}

  /// "a.b.c.d:port" or "[v6]:port". gRPC would take a port such as 65536 for "any".
  static std::optional<socklen_t> parse(std::string_view address, sockaddr_storage& out) {
    const size_t colon = address.rfind(':');
    if (colon == address.npos || colon + 1 == address.size()) return std::nullopt;
    uint16_t port = 0;
    const auto [end, failure] = std::from_chars(address.begin() + colon + 1, address.end(), port);
    if (failure != std::errc{} || end != address.end()) return std::nullopt;

    const std::string host(address.substr(0, colon));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(out);
      v6.sin6_family = AF_INET6;
      v6.sin6_port = htons(port);
      if (::inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6.sin6_addr) != 1) return std::nullopt;
      return sizeof v6;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(out);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) != 1) return std::nullopt;
    return sizeof v4;
  }

  int fd_;
};

class GrpcServer final : public ForeignExecutorServer, private grpc::CallbackGenericService {
 public:
  GrpcServer(Listener listener, const ForeignExecutor& handler) : handler_(handler), listener_(std::move(listener)) {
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
  int port() const override { return listener_.port(); }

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
    while (!stop.stop_requested()) {
      if (const int connection = listener_.accept(kPollPeriod); connection >= 0) {
        grpc::AddInsecureChannelFromFd(server_.get(), connection);
      }
    }
  }

  const ForeignExecutor& handler_;
  std::atomic<size_t> open_calls_ = 0;
  Listener listener_;
  std::unique_ptr<grpc::Server> server_;
  std::jthread acceptor_;  // last, so that it ends before what it uses
};

}  // namespace

Result<std::unique_ptr<ForeignExecutorServer>> ForeignExecutorServer::listen(const std::string& address,
                                                                             const ForeignExecutor& handler) {
  auto server = std::make_unique<GrpcServer>(TRY(Listener::open(address)), handler);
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
