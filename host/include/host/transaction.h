// Transactions and the read views through which they see a snapshot.
#pragma once

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <set>
#include <vector>

#include "host/page.h"

namespace velmora::host {

/// The writer of the loaded rows, whom every view sees.
inline constexpr trx_id_t kLoadTrxId = 1;

/// Does not change while it is open, so any number of threads may ask it.
class ReadView {
 public:
  bool is_closed() const { return closed_; }

  /// Whether the changes of every transaction up to `id` are visible.
  bool sees(trx_id_t id) const { return id < up_limit_id_; }
  bool changes_visible(trx_id_t id) const {
    if (sees(id) || id == creator_trx_id_) return true;
    return id < low_limit_id_ && !std::ranges::binary_search(active_ids_, id);
  }

  /// Makes `copy`, which must be closed, see what this view sees. Needs the mutex of `trx_sys`.
  void clone(ReadView& copy) const { copy = *this; }

 private:
  friend class MVCC;

  trx_id_t up_limit_id_ = 0;
  trx_id_t low_limit_id_ = 0;
  trx_id_t creator_trx_id_ = 0;
  std::vector<trx_id_t> active_ids_;
  bool closed_ = true;
};

enum trx_state_t : uint8_t { TRX_STATE_NOT_STARTED, TRX_STATE_ACTIVE };

enum class IsolationLevel : uint8_t { kReadUncommitted, kReadCommitted, kRepeatableRead, kSerializable };

/// Changed only by its session's thread. Others read `state` under `mutex`, and the view under the mutex of `trx_sys`.
struct trx_t {
  std::mutex mutex;
  trx_state_t state = TRX_STATE_NOT_STARTED;
  /// 0 unless the transaction may write.
  trx_id_t id = 0;
  IsolationLevel isolation_level = IsolationLevel::kRepeatableRead;
  ReadView read_view;
  /// The kill flag of the session.
  std::atomic<bool> killed = false;

  const ReadView* open_view() const { return read_view.is_closed() ? nullptr : &read_view; }
};

/// The list of open views, oldest first. Every operation needs the mutex of `trx_sys`.
class MVCC {
 public:
  void view_open(ReadView& view, trx_id_t creator);
  /// Lists a clone beside its original.
  void view_insert_after(const ReadView& original, const ReadView& copy);
  void view_close(ReadView& view);
  bool is_visible_to_all(trx_id_t id) const;

 private:
  std::list<const ReadView*> views_;
};

struct trx_sys_t {
  std::mutex mutex;
  trx_id_t next_trx_id = kLoadTrxId + 1;
  std::set<trx_id_t> active_ids;
  MVCC mvcc;
};
extern trx_sys_t trx_sys;

void trx_start_if_not_started_xa_low(trx_t& trx, bool read_write);
/// Opens the transaction's view unless it is open.
const ReadView* trx_assign_read_view(trx_t& trx);
/// Ends the transaction, if it was started, and closes its view.
void trx_commit(trx_t& trx);

inline bool trx_is_interrupted(const trx_t& trx) { return trx.killed.load(std::memory_order_relaxed); }

}  // namespace velmora::host
