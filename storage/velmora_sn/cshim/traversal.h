// Walking the leaves of one sub-range and delivering the rows that the snapshot sees.
#pragma once

#include <atomic>
#include <vector>

#include "cshim/partition.h"
#include "cshim/thread_ctx.h"
#include "host/transaction.h"

namespace velmora::storage {

/// What all threads of a read share.
struct ScanSource {
  const dict_index_t& index;
  /// Rows are built from the records of `index` alone.
  bool index_only;
  /// Null when there is no snapshot to keep to.
  const trx_t* trx;
  /// The outcome of the whole read; a walk ends quietly once another has failed.
  const std::atomic<dberr_t>& error;
};

/// One per thread. The index latch must be held; the walk itself holds one leaf at a time.
///
/// Rows come in key order if the read is index-only. Otherwise those of each leaf come in descending order of their
/// clustered keys, which keeps consecutive lookups close to each other.
class Traversal {
 public:
  Traversal(const ScanSource& source, ThreadCtx& thread_ctx);

  /// The start of `range` must be at a record.
  dberr_t traverse(const Range& range);

 private:
  dberr_t walk(const Range& range);
  /// Restores to the stored record, or to its successor if it is gone.
  btr_pcur_t::Restored pcur_restore_position(const btr_pcur_t& pcur);
  /// Lets go of the leaf for a moment, and gives the position after what was its last record.
  PageCursor yield(const Page& page);

  /// Delivers the records of the page from index `first` up to `stop`.
  dberr_t deliver(const Page& page, int first, int stop);
  /// The next leaf, if it is worth fetching while this one is copied.
  std::span<const std::byte> read_ahead(const Page& page) const;
  dberr_t deliver_through_clustered_index();
  /// Replaces each record by what `visible` gives for it, and drops it if that is null.
  template <class Visible>
  void keep_visible(Visible visible);

  // These give the version to deliver, or null.
  const rec_t* check_visibility(const Page& page, const rec_t* rec);
  /// The result is valid until `local_mtr_` is committed.
  const rec_t* lookup_cluster_rec(const rec_t* rec);

  const ScanSource& source_;
  const dict_index_t& index_;
  const dict_index_t& clustered_;
  ThreadCtx& thread_ctx_;
  const ReadView* view_;
  /// The view for index-only reads, which make no test under READ UNCOMMITTED.
  const ReadView* index_only_view_;

  std::vector<const rec_t*> records_;
  const Page* last_clustered_leaf_ = nullptr;
  mtr_t mtr_;
  mtr_t local_mtr_;
};

}  // namespace velmora::storage
