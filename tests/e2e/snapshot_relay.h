// Makes a stock MySQL server acceptable to RemoteScan: a TCP relay that rewrites the two statements it would refuse.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

namespace velmora::test {

class SnapshotRelay {
 public:
  explicit SnapshotRelay(int server_port);
  ~SnapshotRelay();

  int port() const { return port_; }

  /// The text statements that clients have sent since the last call, as they sent them.
  std::vector<std::string> take_statements();
  /// How many connections were made.
  size_t connections();
  void break_connections();

 private:
  void accept_clients();
  void relay_packets(int client, int server);

  int server_port_;
  int port_ = free_port();
  int listener_;
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::vector<std::string> statements_;
  std::vector<std::jthread> pumps_;
  std::jthread acceptor_;
};

}  // namespace velmora::test
