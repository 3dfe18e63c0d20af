// A connection to another MySQL server, on loan from the process-wide pool of its URL.
//
// All calls but interrupt() block, so they belong on the blocking pool, one at a time. A failure is an InternalErr with
// the client's text, which never holds the password.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "runtime/timer_queue.h"

struct st_mysql;

namespace velmora {

class Conn {
 public:
  /// Fails for a URL that cannot be used. There is no connection yet.
  static Result<std::unique_ptr<Conn>> for_url(const std::string& url);
  /// Closes a connection that was not released.
  ~Conn();

  /// Takes an idle connection that still answers, with its session reset, or opens one. The pool is none the worse for
  /// a failure.
  Status acquire();

  /// Runs a statement and discards its results.
  Status query_drop(std::string_view statement);

  /// Sends "commit" and gives the connection back to the pool; closes it if that fails.
  void release();

  /// Breaks the connection, so that the call in progress and all later ones fail at once. Any thread may do this.
  void interrupt();

  st_mysql* handle() const { return handle_.get(); }
  std::unexpected<Error> last_error() const;

  struct Close {
    void operator()(st_mysql* handle) const;
  };
  using Handle = std::unique_ptr<st_mysql, Close>;
  /// The idle connections of one URL; at most five minutes idle, then closed.
  class Pool;

 private:
  explicit Conn(Pool& pool) : pool_(pool) {}

  /// Gives the connection that was held before.
  Handle hold(Handle handle);

  Pool& pool_;
  Handle handle_;

  std::mutex mutex_;
  int socket_ = -1;  // a duplicate: the client closes its own when it sees an error, and the number may be reused
  bool interrupted_ = false;
};

/// Closes the pooled connections that were handed back more than five minutes before `now`. The pools do this by
/// themselves, as time goes by; a test may pass a later time.
void close_idle_connections_of_pools(Clock::time_point now);

/// The text of a client error.
std::unexpected<Error> client_error(unsigned code, const char* sqlstate, const char* message);

}  // namespace velmora
