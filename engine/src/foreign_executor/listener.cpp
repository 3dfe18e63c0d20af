#include "foreign_executor/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {
namespace {

using namespace std::chrono_literals;

/// Out of descriptors or memory, a connection stays pending and the socket ready: accepting waits this long rather
/// than spin, while the connections already taken are still served.
constexpr auto kAcceptPause = 50ms;
/// A client's preface is these bytes and then a SETTINGS frame, which gRPC waits for before it serves a connection.
constexpr std::string_view kMagic = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
constexpr int kPrefaceSize = kMagic.size();
/// A frame's header: a 24-bit length, a type, flags and a stream.
constexpr int kFrameHeaderSize = 9;
constexpr uint8_t kSettingsFrame = 4;
/// The largest frame that a peer may send before it knows the server's settings.
constexpr uint32_t kMaxFirstFrame = 16384;
/// So that a flood of new connections does not keep those already waiting from being looked at.
constexpr int kAcceptRound = 64;
/// Keys of the epoll set; a waiting connection has its number of arrival, from kFirstArrival.
constexpr uint64_t kListening = 0, kWake = 1, kFirstArrival = 2;

/// "a.b.c.d:port" or "[v6]:port". gRPC would take a port such as 65536 for "any".
std::optional<socklen_t> parse(std::string_view address, sockaddr_storage& out) {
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

bool watch(int events, int fd, uint32_t kinds, uint64_t key, int operation = EPOLL_CTL_ADD) {
  epoll_event event{.events = kinds, .data = {.u64 = key}};
  return ::epoll_ctl(events, operation, fd, &event) == 0;
}

/// A time-out for epoll_wait.
int milliseconds_until(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

bool is_out_of_resources(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM || error == ENOSPC;
}

/// Owns a descriptor until it is released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

Result<std::unique_ptr<Listener>> Listener::open(std::string_view address, std::chrono::milliseconds preface_limit) {
  sockaddr_storage storage{};
  const std::optional<socklen_t> length = parse(address, storage);
  if (!length) return internal_error("invalid socket address syntax: {}", address);

  Descriptor socket(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int on = 1;
  const bool bound =
      socket.get() >= 0 && ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      (storage.ss_family != AF_INET6 || ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) == 0) &&
      ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&storage), *length) == 0 &&
      ::listen(socket.get(), SOMAXCONN) == 0;
  if (!bound) return internal_error("cannot listen on {}: {}", address, std::strerror(errno));

  Descriptor events(::epoll_create1(EPOLL_CLOEXEC));
  Descriptor wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (events.get() < 0 || wake.get() < 0 || !watch(events.get(), socket.get(), EPOLLIN, kListening) ||
      !watch(events.get(), wake.get(), EPOLLIN, kWake)) {
    return internal_error("cannot wait for connections on {}: {}", address, std::strerror(errno));
  }
  return std::unique_ptr<Listener>(new Listener(socket.release(), events.release(), wake.release(), preface_limit));
}

Listener::Listener(int socket, int events, int wake, std::chrono::milliseconds preface_limit)
    : socket_(socket), events_(events), wake_(wake), preface_limit_(preface_limit), arrivals_(kFirstArrival) {}

Listener::~Listener() {
  for (const auto& [key, connection] : waiting_) ::close(connection.fd);
  ::close(wake_);
  ::close(events_);
  ::close(socket_);
}

int Listener::port() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  ::getsockname(socket_, reinterpret_cast<sockaddr*>(&storage), &length);
  return ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                             : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
}

void Listener::serve(const std::stop_token& stop, const std::function<void(int)>& hand_over) {
  const std::stop_callback wake_up(stop, [this] {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  });
  std::optional<Clock::time_point> paused_until;
  std::array<epoll_event, 64> ready{};
  while (!stop.stop_requested()) {
    const Clock::time_point now = Clock::now();
    if (paused_until && *paused_until <= now && watch(events_, socket_, EPOLLIN, kListening, EPOLL_CTL_MOD)) {
      paused_until.reset();
    }
    while (!waiting_.empty() && waiting_.begin()->second.deadline <= now) forget(waiting_.begin(), true);

    std::optional<Clock::time_point> next = paused_until;
    if (!waiting_.empty()) next = std::min(next.value_or(Clock::time_point::max()), waiting_.begin()->second.deadline);
    const int count = ::epoll_wait(events_, ready.data(), ready.size(), next ? milliseconds_until(*next, now) : -1);
    for (int index = 0; index < count; ++index) {
      const uint64_t key = ready[index].data.u64;
      if (key == kListening) {
        if (accept_all()) continue;
        paused_until = Clock::now() + kAcceptPause;
        watch(events_, socket_, 0, kListening, EPOLL_CTL_MOD);
      } else if (const auto connection = waiting_.find(key); connection != waiting_.end()) {
        on_ready(connection, ready[index].events, hand_over);
      }
    }
  }
  while (!waiting_.empty()) forget(waiting_.begin(), true);
}

bool Listener::accept_all() {
  for (int round = 0; round < kAcceptRound; ++round) {
    Descriptor connection(::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (connection.get() < 0) {
      if (is_out_of_resources(errno)) return false;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      continue;  // a connection that failed before it was taken, or a signal: the next may well be fine
    }
    const int on = 1;
    ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Not readable before the whole preface is there, so that one that sends it in pieces wakes nobody meanwhile.
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVLOWAT, &kPrefaceSize, sizeof kPrefaceSize);
    const uint64_t key = arrivals_++;
    if (!watch(events_, connection.get(), EPOLLIN | EPOLLRDHUP, key)) return !is_out_of_resources(errno);
    waiting_.emplace(key, Waiting{connection.release(), Clock::now() + preface_limit_});
  }
  return true;
}

/// How many bytes the preface takes, once `bytes` holds what has come of it: at least as many as have come, or exactly
/// as many when it is whole. Bytes that are no preface end it where they stand, for gRPC to refuse.
size_t preface_size(std::string_view bytes) {
  if (bytes.size() < kPrefaceSize) return kPrefaceSize;
  if (!bytes.starts_with(kMagic)) return kPrefaceSize;
  if (bytes.size() < kPrefaceSize + kFrameHeaderSize) return kPrefaceSize + kFrameHeaderSize;
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[kPrefaceSize + at]); };
  const uint32_t length = byte(0) << 16 | byte(1) << 8 | byte(2);
  if (byte(3) != kSettingsFrame || length > kMaxFirstFrame) return kPrefaceSize + kFrameHeaderSize;
  return kPrefaceSize + kFrameHeaderSize + length;
}

void Listener::on_ready(WaitingList::iterator connection, uint32_t events, const std::function<void(int)>& hand_over) {
  const int fd = connection->second.fd;
  std::array<char, kPrefaceSize + kFrameHeaderSize + kMaxFirstFrame> bytes;
  const ssize_t peeked = ::recv(fd, bytes.data(), bytes.size(), MSG_PEEK);
  if (peeked > 0) {
    const size_t whole = preface_size({bytes.data(), static_cast<size_t>(peeked)});
    if (static_cast<size_t>(peeked) >= whole) {
      // What the bytes are is gRPC's to judge: it ends a connection whose preface is wrong at once.
      const int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
      forget(connection, false);
      hand_over(fd);
      return;
    }
    // Not readable again before the rest is there.
    const int rest = static_cast<int>(whole);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &rest, sizeof rest);
  }
  const bool ended = peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EINTR) ||
                     (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
  if (ended) forget(connection, true);
}

void Listener::forget(WaitingList::iterator connection, bool close) {
  const int fd = connection->second.fd;
  ::epoll_ctl(events_, EPOLL_CTL_DEL, fd, nullptr);
  if (close) ::close(fd);
  waiting_.erase(connection);
}

}  // namespace velmora
