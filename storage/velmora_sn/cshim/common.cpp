/*
 * Provides the host services that a cursor needs: sessions, tables with their locks, column names
 * and read views. Sessions are reused through a bounded pool, which init_common_api prepares and
 * deinit_common_api empties; the latter deletes only the sessions that were given back. Shutdown
 * callbacks are collected separately and run from one observer registered with the server. The
 * pool and the callbacks each have their own mutex.
 */
#include "cshim/common.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "cshim/thread_pool.h"
#include "host/server.h"
#include "host/table.h"

namespace velmora::storage {
namespace {

constexpr size_t kMaxPooledSessions = 1024;

std::mutex thd_pool_mutex;
/// A stack: the session that came back last is the warmest.
std::vector<THD*> thd_pool;

std::mutex shutdown_observer_mutex;
std::vector<Shutdown_observer_func> shutdown_cbs;
bool observer_registered = false;

int ostrevin_observer_dummy(Server_state_param*) { return 0; }

int ostrevin_before_server_shutdown(Server_state_param*) {
  std::lock_guard lock(shutdown_observer_mutex);
  // The list is emptied first, so a second notification runs nothing again. The mutex is held
  // meanwhile, so a callback must not register another one.
  for (Shutdown_observer_func callback : std::exchange(shutdown_cbs, {})) callback();
  return 0;
}

constexpr Server_state_observer kObserver{
    .len = sizeof(Server_state_observer),
    .before_handle_connection = ostrevin_observer_dummy,
    .before_recovery = ostrevin_observer_dummy,
    .after_engine_recovery = ostrevin_observer_dummy,
    .after_recovery = ostrevin_observer_dummy,
    .before_server_shutdown = ostrevin_before_server_shutdown,
    .after_server_shutdown = ostrevin_observer_dummy,
    .after_dd_upgrade_from_57 = ostrevin_observer_dummy,
};

THD* take_pooled_session() {
  std::lock_guard lock(thd_pool_mutex);
  if (thd_pool.empty()) return nullptr;
  THD* thd = thd_pool.back();
  thd_pool.pop_back();
  return thd;
}

// Leaves trx without a view if the donor is unknown, has no active transaction or has no open
// view; the caller then gets a fresh one. Only the unknown donor is recorded as an error.
void copy_read_view(trx_t& trx, uint64_t snapshot_donor) {
  const auto [donor, data_lock] = Global_THD_manager::get_instance().find_thd(snapshot_donor);
  if (!donor) {
    current_thd()->diagnostics.set_error(ER_NO_SUCH_THREAD, "Unknown thread id: " + std::to_string(snapshot_donor));
    return;
  }
  // The system mutex comes before the donor's and is held until the clone stands in the view list
  // beside the original. Purge goes by that list, so the clone has to be in it to keep its row
  // versions. The donor's own mutex is needed only while its state and view are read.
  std::lock_guard system_lock(trx_sys.mutex);
  std::unique_lock donor_lock(donor->trx.mutex);
  const ReadView* view = donor->trx.state == TRX_STATE_ACTIVE ? donor->trx.open_view() : nullptr;
  if (!view) return;
  view->clone(trx.read_view);
  donor_lock.unlock();
  trx_sys.mvcc.view_insert_after(*view, trx.read_view);
}

}  // namespace

void CommonApi::init_common_api() {
  ThreadPool::initialize();
  std::lock_guard lock(thd_pool_mutex);
  thd_pool.reserve(kMaxPooledSessions);  // so that giving a session back cannot fail
}

void CommonApi::deinit_common_api() {
  ThreadPool::shutdown();
  std::lock_guard lock(thd_pool_mutex);
  for (THD* thd : thd_pool) delete thd;
  thd_pool.clear();
}

void CommonApi::register_shutdown_observer(void* plugin, Shutdown_observer_func func) {
  std::lock_guard lock(shutdown_observer_mutex);
  // Registering the same function again has no effect. The server gets the observer once, with the
  // plugin of the first call.
  if (std::ranges::find(shutdown_cbs, func) == shutdown_cbs.end()) shutdown_cbs.push_back(func);
  if (!std::exchange(observer_registered, true)) register_server_state_observer(&kObserver, plugin);
}

// A pooled session and a new one take the same path: bound to the calling thread, then cleared of
// what its last user left. Returns nullptr if memory runs out.
THD* CommonApi::create_thd() {
  THD* thd = take_pooled_session();
  if (!thd) thd = new (std::nothrow) THD;
  if (!thd) return nullptr;
  thd->store_globals();
  thd->reset_diagnostics_area();
  thd->reset_for_next_user();
  return thd;
}

// Returns the session that was current before, so that the caller can attach it again afterwards.
THD* CommonApi::thd_attach(THD& thd) {
  THD* original = current_thd();
  if (original != &thd) thd.store_globals();
  return original;
}

void CommonApi::close_thd(THD& thd) {
  // Before pooling, or an idle session would go on blocking others through its metadata locks.
  thd.mdl_context.release_transactional_locks();
  // The guard lives only as long as the if statement, so a surplus session is deleted outside the
  // mutex.
  if (std::lock_guard lock(thd_pool_mutex); thd_pool.size() < kMaxPooledSessions) return thd_pool.push_back(&thd);
  delete &thd;
}

// The message is written only when there is an error, and the buffer must hold the whole of
// diagnostics.message.
unsigned CommonApi::get_last_error(const THD& thd, char* message) {
  if (thd.diagnostics.error_number != 0) std::ranges::copy(thd.diagnostics.message, message);
  return thd.diagnostics.error_number;
}

TABLE* CommonApi::open_table(THD& thd, const char* db_name, const char* table_name, LockType lock_type) {
  // Folds the names only when the server is set to compare table names in lower case.
  const auto as_stored = [](const char* name) { return lower_case_table_names ? to_lower_case(name) : name; };
  const enum_mdl_type mdl_type = lock_type == LockType::kRead    ? MDL_SHARED_READ
                                 : lock_type == LockType::kWrite ? MDL_SHARED_WRITE
                                                                 : MDL_EXCLUSIVE;
  TABLE* table = host::open_table(thd, as_stored(db_name), as_stored(table_name), mdl_type);
  if (table) table->read_set.set_all();
  return table;
}

// Returns true on failure. Every mode but kWrite takes a read lock here; exclusive access comes
// from the metadata lock of open_table.
bool CommonApi::lock_table(THD& thd, TABLE& table, LockType mode, int timeout_sec) {
  thd.lock_wait_timeout = std::chrono::seconds(timeout_sec);
  thd.lock = mysql_lock_tables(thd, table, mode == LockType::kWrite ? TL_WRITE : TL_READ);
  return !thd.lock;
}

int CommonApi::unlock_table(THD& thd) {
  // Commits while the table is still locked. Unlocking and closing follow whatever the outcome,
  // which is returned at the end.
  const int result = trans_commit_stmt(thd);
  mysql_unlock_tables(std::move(thd.lock));
  close_mysql_tables(thd);
  return result;
}

ColumnNames CommonApi::get_table_field_names(const TABLE& table) {
  ColumnNames names;
  for (const Field& field : table.record) names.push_back(field.field_name());
  return names;
}

ColumnNames CommonApi::get_index_field_names(const KEY& key) {
  ColumnNames names;
  // A unique key lists all fields of its leaf records, which can be more than the key parts; other
  // keys list just their parts.
  if (key.flags & HA_NOSAME) {
    for (const RecordField& field : key.index->leaf.fields()) names.push_back(field.column->name.c_str());
  } else {
    for (const KEY_PART_INFO& part : key.key_part) names.push_back(part.column->name.c_str());
  }
  return names;
}

unsigned CommonApi::get_index_user_defined_parts(const KEY& key) { return key.user_defined_key_parts; }

const ReadView* CommonApi::copy_or_assign_read_view(trx_t& trx, uint64_t snapshot_donor) {
  trx_start_if_not_started_xa_low(trx, false);
  // A view that is already open is kept, so the donor counts only for a transaction without one. A
  // donor of 0 means none.
  if (snapshot_donor != 0 && !srv_read_only_mode && !trx.open_view()) copy_read_view(trx, snapshot_donor);
  // A parallel read never passes through the handler, which would otherwise assign the view.
  return trx_assign_read_view(trx);
}

}  // namespace velmora::storage

using velmora::storage::CommonApi;

void init_common() { CommonApi::init_common_api(); }

void deinit_common() { CommonApi::deinit_common_api(); }

void register_shutdown_observer(void* plugin, Shutdown_observer_func f) {
  CommonApi::register_shutdown_observer(plugin, f);
}
