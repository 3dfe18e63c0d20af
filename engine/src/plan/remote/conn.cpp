#include "plan/remote/conn.h"

#include <fcntl.h>
#include <mariadb/mysql.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>
#include <vector>

#include "plan/remote/database_url.h"
#include "runtime/idle_stack.h"
#include "runtime/spawn.h"

namespace velmora {
namespace {

constexpr size_t kMaxIdleConnections = 32;
constexpr unsigned kConnectSeconds = 10;

std::unexpected<Error> error_of(MYSQL* handle) {
  return client_error(mysql_errno(handle), mysql_sqlstate(handle), mysql_error(handle));
}

void set_options(MYSQL* handle, const DatabaseUrl& url) {
  const unsigned tcp = MYSQL_PROTOCOL_TCP;
  const unsigned off = 0;
  mysql_options(handle, MYSQL_OPT_PROTOCOL, &tcp);
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectSeconds);
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_options(handle, MYSQL_OPT_LOCAL_INFILE, &off);  // or the server could ask for any file of ours
  if (url.compress) mysql_options(handle, MYSQL_OPT_COMPRESS, nullptr);

  const my_bool encrypt = url.require_ssl ? 1 : 0;
  const my_bool verify = url.require_ssl && url.verify_ca ? 1 : 0;
  mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &encrypt);
  mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
  if (!url.ssl_ca.empty()) mysql_options(handle, MYSQL_OPT_SSL_CA, url.ssl_ca.c_str());
}

/// The client would wait for ever to read a FIFO, and under a lock that every TLS connection of the process takes.
Status check_regular_file(std::string_view option, const std::string& path) {
  struct stat status{};
  if (::stat(path.c_str(), &status) != 0) {
    return internal_error("the {} file cannot be read: {}", option, std::generic_category().message(errno));
  }
  if (!S_ISREG(status.st_mode)) return internal_error("the {} option names no regular file", option);
  return {};
}

}  // namespace

class Conn::Pool {
 public:
  explicit Pool(DatabaseUrl url) : url_(std::move(url)) {}

  Result<Handle> connect() const {
    if (!url_.ssl_ca.empty()) TRY(check_regular_file("ssl_ca", url_.ssl_ca));
    Handle handle(mysql_init(nullptr));
    if (!handle) throw std::bad_alloc();
    set_options(handle.get(), url_);
    const char* database = url_.database.empty() ? nullptr : url_.database.c_str();
    if (mysql_real_connect(handle.get(), url_.host.c_str(), url_.user.c_str(), url_.password.c_str(), database,
                           url_.port, nullptr, 0) == nullptr) {
      return error_of(handle.get());
    }
    // Unless it is to verify the server, the client silently does without TLS.
    if (url_.require_ssl && mysql_get_ssl_cipher(handle.get()) == nullptr) {
      return internal_error("the server does not offer TLS");
    }
    return handle;
  }

  /// Null if none is idle.
  Handle take() {
    const std::scoped_lock lock(mutex_);
    return idle_.take().value_or(nullptr);
  }

  void put(Handle handle);

  /// Takes out those idle since before `since`, and tells whether any stay idle.
  bool take_idle_since(Clock::time_point since, std::vector<Handle>& stale) {
    const std::scoped_lock lock(mutex_);
    std::ranges::move(idle_.take_idle_since(since), std::back_inserter(stale));
    return !idle_.empty();
  }

 private:
  const DatabaseUrl url_;
  std::mutex mutex_;
  IdleStack<Handle> idle_;
};

namespace {

bool close_idle_connections_since(Clock::time_point since);

/// A pool lives as long as the process. This lock is never held with the lock of a pool.
struct Pools {
  std::mutex mutex;
  std::map<std::string, Conn::Pool> GLOBAL_POOLS;
  IdleSweeper sweeper{close_idle_connections_since};
};

Pools& pools() {
  static auto* const instance = new Pools;
  return *instance;
}

/// Closes those handed back before `since` on the blocking pool, and tells whether any connection stays idle.
bool close_idle_connections_since(Clock::time_point since) {
  std::vector<Conn::Pool*> every_pool;
  {
    const std::scoped_lock lock(pools().mutex);
    for (auto& [url, pool] : pools().GLOBAL_POOLS) every_pool.push_back(&pool);
  }
  std::vector<Conn::Handle> stale;
  bool any_idle = false;
  for (Conn::Pool* pool : every_pool) any_idle |= pool->take_idle_since(since, stale);
  if (!stale.empty()) std::ignore = spawn_blocking([closing = std::move(stale)] {});
  return any_idle;
}

}  // namespace

void Conn::Pool::put(Handle handle) {
  {
    const std::scoped_lock lock(mutex_);
    if (idle_.size() < kMaxIdleConnections) idle_.put(std::exchange(handle, nullptr), Clock::now());
  }
  // One beyond the limit is closed here, outside the lock.
  if (!handle) pools().sweeper.arm();
}

Result<std::unique_ptr<Conn>> Conn::for_url(const std::string& url) {
  DatabaseUrl parsed = TRY(DatabaseUrl::parse(url));
  const std::scoped_lock lock(pools().mutex);
  auto& GLOBAL_POOLS = pools().GLOBAL_POOLS;
  if (GLOBAL_POOLS.empty() && mysql_library_init(0, nullptr, nullptr) != 0) {
    return internal_error("the MySQL client cannot be initialised");
  }
  return std::unique_ptr<Conn>(new Conn(GLOBAL_POOLS.try_emplace(url, std::move(parsed)).first->second));
}

void close_idle_connections_of_pools(Clock::time_point now) { pools().sweeper.sweep(now); }

Conn::~Conn() { hold(nullptr); }

Status Conn::acquire() {
  while (Handle idle = pool_.take()) {
    hold(std::move(idle));
    // A fresh session state, as on a new connection: no time zone, variable or named lock of an earlier execution.
    if (mysql_reset_connection(handle()) == 0) return {};
    if (const std::scoped_lock lock(mutex_); interrupted_) return last_error();
  }
  hold(nullptr);
  hold(TRY(pool_.connect()));
  return {};
}

Status Conn::query_drop(std::string_view statement) {
  int outcome = mysql_real_query(handle(), statement.data(), statement.size());
  for (; outcome == 0; outcome = mysql_next_result(handle())) mysql_free_result(mysql_use_result(handle()));
  if (mysql_errno(handle()) != 0) return last_error();
  return {};
}

std::unexpected<Error> Conn::last_error() const { return error_of(handle()); }

void Conn::release() {
  const bool committed = handle_ && query_drop("commit");
  Handle handle = hold(nullptr);
  if (committed) pool_.put(std::move(handle));
}

void Conn::interrupt() {
  const std::scoped_lock lock(mutex_);
  interrupted_ = true;
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

Conn::Handle Conn::hold(Handle handle) {
  const std::scoped_lock lock(mutex_);
  if (socket_ >= 0) ::close(socket_);
  socket_ = handle ? ::fcntl(mysql_get_socket(handle.get()), F_DUPFD_CLOEXEC, 0) : -1;
  if (interrupted_ && socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  return std::exchange(handle_, std::move(handle));
}

void Conn::Close::operator()(st_mysql* handle) const { mysql_close(handle); }

std::unexpected<Error> client_error(unsigned code, const char* sqlstate, const char* message) {
  return internal_error("ERROR {} ({}): {}", code, sqlstate, message);
}

}  // namespace velmora
