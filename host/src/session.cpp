/*
 * Ties a session's life to the global manager: it gets its id and becomes findable on
 * construction, and on destruction ends its transaction and gives up its locks and tables. Where
 * both are needed, the manager's mutex is taken before a session's data_lock_.
 */
#include "host/session.h"

#include "host/table.h"

namespace velmora::host {
namespace {

thread_local THD* current_session = nullptr;

}  // namespace

void Diagnostics_area::set_error(unsigned number, std::string_view text) {
  error_number = number;
  message = {};
  // Longer text is cut, leaving the last byte as the terminating zero.
  text.copy(message.data(), message.size() - 1);
}

THD::THD() { Global_THD_manager::get_instance().add(*this); }

THD::~THD() {
  // Goes first, so that no other thread can find a session that is being taken apart.
  Global_THD_manager::get_instance().remove(*this);
  trx_commit(trx);
  lock.reset();
  close_mysql_tables(*this);
  if (current_session == this) current_session = nullptr;
}

void THD::store_globals() { current_session = this; }

void THD::reset_for_next_user() {
  trx.killed = false;
  trx.isolation_level = IsolationLevel::kRepeatableRead;
}

THD* current_thd() { return current_session; }

Global_THD_manager& Global_THD_manager::get_instance() {
  static auto& instance = *new Global_THD_manager;
  return instance;
}

Global_THD_manager::Found Global_THD_manager::find_thd(uint64_t thread_id) {
  std::lock_guard lock(mutex_);
  const auto entry = sessions_.find(thread_id);
  if (entry == sessions_.end()) return {};
  // The caller leaves with data_lock_ held, which makes remove wait and keeps the session alive
  // meanwhile.
  return {entry->second, std::unique_lock(entry->second->data_lock_)};
}

void Global_THD_manager::add(THD& thd) {
  std::lock_guard lock(mutex_);
  thd.thread_id_ = ++last_id_;
  sessions_[thd.thread_id_] = &thd;
}

void Global_THD_manager::remove(THD& thd) {
  std::lock_guard lock(mutex_);
  std::lock_guard no_longer_in_use(thd.data_lock_);
  sessions_.erase(thd.thread_id_);
}

int trans_commit_stmt(THD& thd) {
  trx_commit(thd.trx);
  return 0;
}

}  // namespace velmora::host
