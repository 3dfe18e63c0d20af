/*
 * Opens tables for a session and takes their locks. The metadata lock comes with open_table and is
 * handed to the session, while the data lock is a separate ticket for the caller. A wait that runs
 * out leaves its error in the session's diagnostics and gives an empty result.
 */
#include "host/table.h"

#include <fmt/core.h>

namespace velmora::host {
namespace {

TableLock::Ticket acquire(THD& thd, TableLock& lock, bool exclusive) {
  TableLock::Ticket ticket = lock.acquire(exclusive, thd.lock_wait_timeout);
  if (!ticket)
    thd.diagnostics.set_error(ER_LOCK_WAIT_TIMEOUT, "Lock wait timeout exceeded; try restarting transaction");
  return ticket;
}

}  // namespace

// The later members read s, since definition has been moved from; s must therefore be declared
// before them.
TABLE::TABLE(THD& thd, DictTableRef definition)
    : in_use(thd),
      s(std::move(definition)),
      record(s->user_columns()),
      read_set(s->n_user_columns),
      write_set(s->n_user_columns),
      file(*this) {}

TABLE* open_table(THD& thd, std::string_view schema, std::string_view name, enum_mdl_type mdl_type) {
  DictTableRef definition = dd_table_open_on_name(normalize_table_name(schema, name));
  if (!definition) {
    thd.diagnostics.set_error(ER_NO_SUCH_TABLE, fmt::format("Table '{}.{}' doesn't exist", schema, name));
    return nullptr;
  }
  TableLock::Ticket ticket = acquire(thd, definition->metadata_lock, mdl_type == MDL_EXCLUSIVE);
  if (!ticket) return nullptr;
  thd.mdl_context.add(std::move(ticket));
  return thd.open_tables.emplace_back(std::make_unique<TABLE>(thd, std::move(definition))).get();
}

TableLock::Ticket mysql_lock_tables(THD& thd, TABLE& table, thr_lock_type type) {
  return acquire(thd, table.s->data_lock, type == TL_WRITE);
}

void close_mysql_tables(THD& thd) {
  // The locks lie in definitions that the open tables refer to, so they are released before the
  // tables go.
  thd.mdl_context.release_transactional_locks();
  thd.open_tables.clear();
}

}  // namespace velmora::host
