/*
 * Walks a key range of an index leaf by leaf and hands each leaf's records to the thread context.
 * traverse runs walk, which finds where the range stops on each page and passes that slice to
 * deliver. From there the records go out as one batch, or, when a secondary index leads to rows in
 * the clustered index, one lookup and one row at a time. mtr_ covers the scanned leaf and
 * local_mtr_ the clustered leaves, so a lookup can be let go of while the scan keeps its place.
 */
#include "cshim/traversal.h"

#include <algorithm>
#include <thread>

#include "host/version.h"

namespace velmora::storage {
namespace {

constexpr size_t kPagesPerInterruptCheck = 100;
/// With fewer rows to a page, most of its cache lines hold none of the columns that are read.
constexpr size_t kMinRowsToReadAhead = 48;

}  // namespace

// The isolation level is read only once view_ is known to be set, which implies a transaction;
// view_ must therefore be initialised before index_only_view_.
Traversal::Traversal(const ScanSource& source, ThreadCtx& thread_ctx)
    : source_(source),
      index_(source.index),
      clustered_(source.index.table->clustered_index()),
      thread_ctx_(thread_ctx),
      view_(source.trx ? source.trx->open_view() : nullptr),
      index_only_view_(view_ && source.trx->isolation_level > IsolationLevel::kReadUncommitted ? view_ : nullptr) {}

dberr_t Traversal::traverse(const Range& range) {
  const dberr_t result = walk(range);
  // An error in deliver_through_clustered_index returns with local_mtr_ still open, so both are
  // committed here whatever the result.
  local_mtr_.commit();
  mtr_.commit();
  return result;
}

dberr_t Traversal::walk(const Range& range) {
  PageCursor cursor = pcur_restore_position(range.start->pcur()).cursor;
  for (size_t n_pages = 0;; ++n_pages) {
    const Page& page = cursor.page();
    const PageCursor stop = range.end->first_beyond(index_, page);
    if (const dberr_t error = deliver(page, cursor.index(), stop.index()); error != DB_SUCCESS) return error;
    // A stop at the supremum means the range goes on past this leaf.
    if (!stop.is_supremum()) return DB_SUCCESS;

    if (n_pages % kPagesPerInterruptCheck == 0 && source_.trx && trx_is_interrupted(*source_.trx))
      return DB_INTERRUPTED;
    if (source_.error.load(std::memory_order_relaxed) != DB_SUCCESS) return DB_SUCCESS;
    // An empty page has no last record for yield to store, so it is never yielded at.
    cursor = index_.lock.has_waiters() && page.n_recs > 0 ? yield(page) : stop;
    // After a yield the leaf may have changed and the cursor can stand at a record; the next round
    // then delivers from there without changing pages.
    if (cursor.is_supremum() && !btr_move_to_next_page(index_, cursor, mtr_)) return DB_SUCCESS;
  }
}

btr_pcur_t::Restored Traversal::pcur_restore_position(const btr_pcur_t& pcur) {
  btr_pcur_t::Restored restored = pcur.restore_position(mtr_);
  if (!restored.found) restored.cursor.move_to_next();
  return restored;
}

PageCursor Traversal::yield(const Page& page) {
  btr_pcur_t last;
  last.store_position(index_, {page, page.n_recs - 1});
  mtr_.commit();
  std::this_thread::yield();
  auto [cursor, found] = pcur_restore_position(last);
  // If the record is still there it has already been delivered and must be skipped; if it is gone,
  // the restore has already moved past it.
  if (found) cursor.move_to_next();
  return cursor;
}

template <class Visible>
void Traversal::keep_visible(Visible visible) {
  for (const rec_t*& rec : records_) rec = visible(rec);
  std::erase(records_, nullptr);
}

dberr_t Traversal::deliver(const Page& page, int first, int stop) {
  // A restored start can lie beyond the stop: first 5 and stop 3 give no records.
  records_.resize(std::max(stop - first, 0));
  for (int index = first; const rec_t*& rec : records_) rec = page.rec(index++);
  if (!source_.index_only && !index_.is_clustered) return deliver_through_clustered_index();

  // Nearly always the page header vouches for all its records.
  const bool all_visible = !page.has_delete_marks && (!view_ || view_->sees(page.max_trx_id));
  if (!all_visible) {
    // A read that is not index-only gets here only on the clustered index, so lookup_cluster_rec
    // searches no tree.
    keep_visible(
        [&](const rec_t* rec) { return source_.index_only ? check_visibility(page, rec) : lookup_cluster_rec(rec); });
  }
  if (!source_.index_only) std::ranges::reverse(records_);
  return thread_ctx_.process_rows(records_, read_ahead(page));
}

std::span<const std::byte> Traversal::read_ahead(const Page& page) const {
  if (page.next == kNoPage || records_.size() < kMinRowsToReadAhead) return {};
  return std::as_bytes(std::span(&index_.pages[page.next], 1));
}

dberr_t Traversal::deliver_through_clustered_index() {
  const auto clustered_key = clustered_.leaf.fields().first(clustered_.n_unique_in_tree);
  std::ranges::sort(records_, [&](const rec_t* a, const rec_t* b) {
    for (const RecordField& part : clustered_key) {
      const RecordField& field = *index_.leaf.find(part.col_no);
      // The first differing part decides, larger first: of (1, 5) and (1, 7), the second is
      // delivered first.
      if (const int order = cmp_data_data(*field.column, field.value_in(a), field.value_in(b))) return order > 0;
    }
    return false;
  });
  for (const rec_t* rec : records_) {
    const rec_t* version = lookup_cluster_rec(rec);
    if (const dberr_t error = version ? thread_ctx_.process_row(version) : DB_SUCCESS; error != DB_SUCCESS)
      return error;
    // This ends the life of `version`, so it must follow process_row.
    local_mtr_.commit();
  }
  return DB_SUCCESS;
}

const rec_t* Traversal::check_visibility(const Page& page, const rec_t* rec) {
  if (index_only_view_ && index_.is_clustered) {
    rec = row_vers_build_for_consistent_read(clustered_, rec, *index_only_view_);
  } else if (index_only_view_ && !lock_sec_rec_cons_read_sees(page, *index_only_view_)) {
    // The page is too new for its header to decide, so the clustered row does; the secondary
    // record itself is still what is delivered.
    const bool is_visible = lookup_cluster_rec(rec) != nullptr;
    local_mtr_.commit();
    return is_visible ? rec : nullptr;
  }
  return rec && !rec_get_deleted_flag(rec) ? rec : nullptr;
}

const rec_t* Traversal::lookup_cluster_rec(const rec_t* rec) {
  const rec_t* latest = rec;
  if (!index_.is_clustered) {
    dtuple_t ref;
    row_build_row_ref_in_tuple(ref, index_, rec);
    latest = btr_find(clustered_, ref, local_mtr_, &last_clustered_leaf_);
  }
  const rec_t* version = view_ ? row_vers_build_for_consistent_read(clustered_, latest, *view_) : latest;
  if (!version) return nullptr;
  // An unmarked record belongs to the latest version, so the columns need no comparing.
  if (version == latest && !rec_get_deleted_flag(rec)) return rec_get_deleted_flag(version) ? nullptr : version;
  // After an update from 5 to 7, both secondary records lead to the same clustered row, and only
  // the one whose value the version carries may deliver it.
  return row_sel_sec_rec_is_for_clust_rec(rec, index_, version) ? version : nullptr;
}

}  // namespace velmora::storage
