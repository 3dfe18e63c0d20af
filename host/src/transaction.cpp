/*
 * Starts and commits transactions and opens their read views. A view copies the active ids and the
 * next id at its opening, and stays in the list until commit. The ids and that list are guarded by
 * trx_sys.mutex, which is taken before a transaction's own mutex.
 */
#include "host/transaction.h"

namespace velmora::host {

trx_sys_t trx_sys;

void MVCC::view_open(ReadView& view, trx_id_t creator) {
  view.active_ids_.assign(trx_sys.active_ids.begin(), trx_sys.active_ids.end());
  view.low_limit_id_ = trx_sys.next_trx_id;
  // With 5 and 8 active and 10 next, the limits are 5 and 10; with none active both are 10.
  view.up_limit_id_ = view.active_ids_.empty() ? view.low_limit_id_ : view.active_ids_.front();
  view.creator_trx_id_ = creator;
  view.closed_ = false;
  views_.push_back(&view);
}

// The original must be open, as stepping past a failed search would be undefined.
void MVCC::view_insert_after(const ReadView& original, const ReadView& copy) {
  views_.insert(std::next(std::ranges::find(views_, &original)), &copy);
}

void MVCC::view_close(ReadView& view) {
  view.closed_ = true;
  views_.remove(&view);
}

bool MVCC::is_visible_to_all(trx_id_t id) const {
  return !trx_sys.active_ids.contains(id) &&
         std::ranges::all_of(views_, [&](const ReadView* view) { return view->changes_visible(id); });
}

void trx_start_if_not_started_xa_low(trx_t& trx, bool read_write) {
  if (trx.state == TRX_STATE_ACTIVE) return;
  std::lock_guard system_lock(trx_sys.mutex);
  std::lock_guard trx_lock(trx.mutex);
  trx.state = TRX_STATE_ACTIVE;
  // A read-only transaction has id 0 and does not enter active_ids.
  trx.id = read_write ? trx_sys.next_trx_id++ : 0;
  if (read_write) trx_sys.active_ids.insert(trx.id);
}

const ReadView* trx_assign_read_view(trx_t& trx) {
  if (trx.read_view.is_closed()) {
    std::lock_guard lock(trx_sys.mutex);
    trx_sys.mvcc.view_open(trx.read_view, trx.id);
  }
  return &trx.read_view;
}

void trx_commit(trx_t& trx) {
  std::lock_guard system_lock(trx_sys.mutex);
  std::lock_guard trx_lock(trx.mutex);
  trx_sys.mvcc.view_close(trx.read_view);
  trx_sys.active_ids.erase(trx.id);
  trx.state = TRX_STATE_NOT_STARTED;
}

}  // namespace velmora::host
