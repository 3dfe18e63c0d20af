// The service's own listening socket, and the thread that accepts on it.
//
// Given 0.0.0.0, gRPC would listen on IPv6 as well, which a firewall written for IPv4 does not expect of a port without
// authentication; so the server listens on one address family itself and hands gRPC each connection. A connection is
// handed over only once it has sent the HTTP/2 preface, its first bytes and SETTINGS frame, since gRPC holds one that
// it was handed for ever: until then it waits here, beside all others, and is closed if it has not sent it in time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string_view>

#include "base/error.h"

namespace velmora {

class Listener {
 public:
  /// `address` is "a.b.c.d:port" or "[v6]:port"; port 0 takes any free one.
  static Result<std::unique_ptr<Listener>> open(std::string_view address, std::chrono::milliseconds preface_limit);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const;

  /// Accepts until `stop` is requested, on the calling thread, and gives `hand_over` each connection that has sent its
  /// preface: non-blocking, without Nagle's delay, and the callee's to close. Before it returns, it closes every
  /// connection still waiting.
  void serve(const std::stop_token& stop, const std::function<void(int)>& hand_over);

 private:
  using Clock = std::chrono::steady_clock;

  struct Waiting {
    int fd;
    Clock::time_point deadline;
  };
  using WaitingList = std::map<uint64_t, Waiting>;  // by arrival, so by deadline too

  Listener(int socket, int events, int wake, std::chrono::milliseconds preface_limit);

  /// Takes every connection that is ready. False if that failed for want of descriptors or memory.
  bool accept_all();
  void on_ready(WaitingList::iterator connection, uint32_t events, const std::function<void(int)>& hand_over);
  /// Takes the connection out of the epoll set and the list, and closes it unless it was handed over.
  void forget(WaitingList::iterator connection, bool close);

  const int socket_;
  const int events_;  // the epoll set of the listening socket, the wake-up and the waiting connections
  const int wake_;    // readable once a stop is requested
  const std::chrono::milliseconds preface_limit_;
  WaitingList waiting_;  // the epoll set knows each by its key
  uint64_t arrivals_;
};

}  // namespace velmora
