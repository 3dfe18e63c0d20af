/*
 * Accepts loopback clients on one thread and gives each a server connection and two pump threads.
 * Replies are copied as raw bytes, while client traffic is cut into packets so that query text can
 * be recorded and rewritten. The mutex guards the sockets and statements that the acceptor, the
 * pumps and the caller share. When either pump ends it shuts down a socket the other is reading,
 * so both end, but descriptors are closed only in the destructor.
 */
#include "e2e/snapshot_relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace velmora::test {
namespace {

constexpr char kQueryCommand = 3;

bool receive_all(int socket, void* bytes, size_t size) {
  return size == 0 || ::recv(socket, bytes, size, MSG_WAITALL) == static_cast<ssize_t>(size);
}

bool send_all(int socket, const void* bytes, size_t size) {
  return ::send(socket, bytes, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

void relay_bytes(int from, int to) {
  std::vector<char> buffer(64 << 10);
  for (ssize_t size = 0; (size = ::recv(from, buffer.data(), buffer.size(), 0)) > 0;) {
    if (!send_all(to, buffer.data(), size)) break;
  }
  ::shutdown(from, SHUT_RDWR);
  ::shutdown(to, SHUT_RDWR);
}

std::string rewritten(const std::string& statement) {
  if (statement == "set enable_sliced_cursors = true") return "do 0";
  return statement.starts_with("start transaction read only from session ") ? "start transaction read only" : statement;
}

}  // namespace

SnapshotRelay::SnapshotRelay(int server_port)
    : server_port_(server_port), listener_(listen_on_loopback(port_)), acceptor_([this] { accept_clients(); }) {}

SnapshotRelay::~SnapshotRelay() {
  ::shutdown(listener_, SHUT_RDWR);
  // After this join no socket or pump can be added, so the shutdown below reaches each connection.
  // Clearing the pumps then joins threads that are already unblocked, and only after that can the
  // descriptors be closed without a pump still using them.
  acceptor_.join();
  break_connections();
  pumps_.clear();
  for (const int socket : sockets_) ::close(socket);
  ::close(listener_);
}

std::vector<std::string> SnapshotRelay::take_statements() {
  const std::scoped_lock lock(mutex_);
  return std::exchange(statements_, {});
}

size_t SnapshotRelay::connections() {
  const std::scoped_lock lock(mutex_);
  // A connection adds two sockets and none is removed, so ended connections still count.
  return sockets_.size() / 2;
}

void SnapshotRelay::break_connections() {
  const std::scoped_lock lock(mutex_);
  for (const int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
}

void SnapshotRelay::accept_clients() {
  for (int client = 0; (client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    const int server = connect_to_loopback(server_port_);
    const std::scoped_lock lock(mutex_);
    sockets_.insert(sockets_.end(), {client, server});
    pumps_.emplace_back(relay_bytes, server, client);
    pumps_.emplace_back(&SnapshotRelay::relay_packets, this, client, server);
  }
}

// A packet is three bytes of length and a sequence number, which is 0 for a command, and then the payload.
void SnapshotRelay::relay_packets(int client, int server) {
  for (uint32_t header = 0; receive_all(client, &header, sizeof header);) {
    std::string payload(header & 0xFFFFFF, '\0');
    if (!receive_all(client, payload.data(), payload.size())) break;
    if (header >> 24 == 0 && payload.starts_with(kQueryCommand)) {
      const std::scoped_lock lock(mutex_);
      payload = kQueryCommand + rewritten(statements_.emplace_back(payload.substr(1)));
      // The bare size also leaves the sequence number in the top byte at 0. Sending the integer's
      // own bytes relies on a little-endian machine, where the low length byte comes first.
      header = payload.size();
    }
    payload.insert(0, reinterpret_cast<const char*>(&header), sizeof header);
    if (!send_all(server, payload.data(), payload.size())) break;
  }
  ::shutdown(server, SHUT_RDWR);
}

}  // namespace velmora::test
