// Start and end of the storage layer, and the services over the host that its cursors and readers share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {

using Shutdown_observer_func = void (*)();

/// Starts the pool of reader threads. Called once, before anything else of the layer.
void init_common();

/// Stops the reader threads and destroys the pooled host sessions. Every cursor must have been closed.
void deinit_common();

/// Has `f` run once before the host shuts down, however often it is registered. `f` must not register another.
void register_shutdown_observer(void* plugin, Shutdown_observer_func f);
}

namespace velmora::host {
class ReadView;
class THD;
struct KEY;
struct TABLE;
struct trx_t;
}  // namespace velmora::host

namespace velmora::storage {

using namespace host;  // the layer is written in the host's terms

/// Names that belong to the host, valid while their table is open.
using ColumnNames = std::vector<const char*>;

class CommonApi {
 public:
  enum class LockType : uint8_t { kRead = 1, kWrite, kExclusive };

  CommonApi() = delete;

  static void init_common_api();
  static void deinit_common_api();
  static void register_shutdown_observer(void* plugin, Shutdown_observer_func func);

  /// Lends a session, which is then current on the calling thread. Null when there is no memory for one.
  static THD* create_thd();
  /// Makes the session current on the calling thread, and gives the one that was.
  static THD* thd_attach(THD& thd);
  /// Takes a lent session back.
  static void close_thd(THD& thd);
  /// Copies the 512 bytes of the error's text. Gives 0, and leaves `message` alone, when there was no error.
  static unsigned get_last_error(const THD& thd, char* message);

  /// Waits for the table's metadata lock as long as the session's time-out allows. Null on failure.
  static TABLE* open_table(THD& thd, const char* db_name, const char* table_name, LockType lock_type);
  /// True when no lock was taken.
  static bool lock_table(THD& thd, TABLE& table, LockType mode, int timeout_sec);
  /// Ends the statement, which closes its read view, and closes the session's tables. Not 0 on failure.
  static int unlock_table(THD& thd);

  static ColumnNames get_table_field_names(const TABLE& table);
  /// For a unique key every field of its index, the engine's own included; else the key's columns and the primary key.
  static ColumnNames get_index_field_names(const KEY& key);
  static unsigned get_index_user_defined_parts(const KEY& key);

  /// Starts the transaction and gives it a copy of the view of the connection `snapshot_donor`. It gets a view of its
  /// own when that is 0, or has no view; an unknown donor is also noted in the current session's diagnostics.
  static const ReadView* copy_or_assign_read_view(trx_t& trx, uint64_t snapshot_donor);
};

/// A lent session that goes back to the pool with this object.
struct SessionReturner {
  void operator()(THD* thd) const { CommonApi::close_thd(*thd); }
};
using LentSession = std::unique_ptr<THD, SessionReturner>;

}  // namespace velmora::storage
