// Sessions: who a thread works for, what went wrong last, and what it has open and locked.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "host/table_lock.h"
#include "host/transaction.h"

namespace velmora::host {

struct TABLE;

inline constexpr unsigned ER_NO_SUCH_THREAD = 1094;
inline constexpr unsigned ER_NO_SUCH_TABLE = 1146;
inline constexpr unsigned ER_LOCK_WAIT_TIMEOUT = 1205;

/// The last error of a statement.
struct Diagnostics_area {
  /// 0 when there was none.
  unsigned error_number = 0;
  /// NUL-terminated.
  std::array<char, 512> message{};

  void set_error(unsigned number, std::string_view text);
};

/// The metadata locks that a session holds until its transaction ends.
class MDL_context {
 public:
  void add(TableLock::Ticket ticket) { tickets_.push_back(std::move(ticket)); }
  void release_transactional_locks() { tickets_.clear(); }

 private:
  std::vector<TableLock::Ticket> tickets_;
};

/// Used by one thread at a time. It gets a connection id of its own and can be found by it until it is destroyed.
class THD {
 public:
  THD();
  ~THD();

  uint32_t thread_id() const { return thread_id_; }
  /// Makes this the session of the calling thread.
  void store_globals();
  void reset_diagnostics_area() { diagnostics.error_number = 0; }
  /// Forgets a kill and an isolation level that were meant for an earlier user.
  void reset_for_next_user();

  Diagnostics_area diagnostics;
  std::chrono::seconds lock_wait_timeout = std::chrono::days(365);
  trx_t trx;
  std::vector<std::unique_ptr<TABLE>> open_tables;
  MDL_context mdl_context;
  /// The lock that `mysql_lock_tables` gave.
  TableLock::Ticket lock;

 private:
  friend class Global_THD_manager;

  uint32_t thread_id_ = 0;
  std::mutex data_lock_;
};

/// Null when the calling thread has no session.
THD* current_thd();

inline trx_t* thd_to_trx(THD* thd) { return thd ? &thd->trx : nullptr; }

class Global_THD_manager {
 public:
  /// A session that cannot be destroyed while its data lock is held.
  struct Found {
    THD* thd = nullptr;
    std::unique_lock<std::mutex> data_lock;
  };

  static Global_THD_manager& get_instance();
  Found find_thd(uint64_t thread_id);

 private:
  friend class THD;

  void add(THD& thd);
  void remove(THD& thd);

  std::mutex mutex_;
  std::map<uint64_t, THD*> sessions_;
  uint32_t last_id_ = 0;
};

/// Ends the statement, and with it the session's transaction and read view. Gives 0 on success.
int trans_commit_stmt(THD& thd);

}  // namespace velmora::host
