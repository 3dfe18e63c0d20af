/*
 * Searches B+trees and moves cursors along their leaves. A search descends from the root under the
 * shared index latch, which holds off splits, and latches the leaf before letting the index latch
 * go. The leaf latch stays in the caller's `mtr_t`, which keeps the returned cursor usable. All
 * positions derive from `count_before`, a binary search whose result the search mode turns into an
 * index. `btr_pcur_t` lets a caller give up its latches and find its place again.
 */
#include "host/btree.h"

#include <shared_mutex>

#include "btree_write.h"
#include "compare.h"

namespace velmora::host {
namespace {

constexpr int kPrefetchedSteps = 4;
constexpr size_t kUsualSlotBytes = 384;

/// Fetches every record that the next `kSteps` steps of a binary search might look at.
template <int kSteps>
void prefetch_probes(const Page& page, int low, int high) {
  // Four steps can probe up to 1 + 2 + 4 + 8 = 15 records, which are requested together.
  if constexpr (kSteps > 0) {
    if (low >= high) return;
    const int middle = (low + high) / 2;
    __builtin_prefetch(page.rec(middle));
    prefetch_probes<kSteps - 1>(page, low, middle);
    prefetch_probes<kSteps - 1>(page, middle + 1, high);
  }
}

/// How many records of the page sort before the key, or with it if `or_equal`. A search of a page that `is_cold` waits
/// for memory once in several steps instead of at each.
int count_before(const RecordLayout& layout, const Page& page, const dtuple_t& key, bool or_equal, bool is_cold) {
  // The order is positive when the key sorts after the record. Accepting 0 as well counts equal
  // records: for 10, 20, 20, 30 and the key 20 the result is 3, otherwise 1.
  const int least_order = or_equal ? 0 : 1;
  int low = 0;
  for (int high = page.n_recs, step = 0; low < high; ++step) {
    if (is_cold && step % kPrefetchedSteps == 0) prefetch_probes<kPrefetchedSteps>(page, low, high);
    const int middle = (low + high) / 2;
    if (compare_key(layout, key, page.rec(middle)) >= least_order) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

bool includes_equal(page_cur_mode_t mode) { return mode == PAGE_CUR_LE || mode == PAGE_CUR_G; }

bool looks_backward(page_cur_mode_t mode) { return mode == PAGE_CUR_L || mode == PAGE_CUR_LE; }

/// A search is known to be on the right leaf if records lie on both sides of its key.
bool is_between_records(PageCursor cursor, page_cur_mode_t mode) {
  // Undoes the subtraction made for backward modes, giving the count of records before the
  // position again. At either end of the page the answer could lie on a neighbouring leaf.
  const int before = cursor.index() + looks_backward(mode);
  return before > 0 && before < cursor.page().n_recs;
}

}  // namespace

PageCursor page_cur_search(const dict_index_t& index, const Page& page, const dtuple_t& key, page_cur_mode_t mode) {
  // For records 10, 20, 20, 30 and the key 20, L gives index 0, LE 2, GE 1 and G 3. Backward modes
  // give -1 if no record qualifies, forward modes `n_recs`.
  return {page, count_before(index.layout_of(page), page, key, includes_equal(mode), false) - looks_backward(mode)};
}

page_no_t btr_node_ptr_get_child_page_no(const dict_index_t& index, const rec_t* node_pointer) {
  return read_unaligned<page_no_t>(node_pointer + index.node_pointer.fields().back().offset);
}

Page& btr_descend(const dict_index_t& index, const dtuple_t& key, page_cur_mode_t mode, uint16_t level) {
  Page* page = &index.pages[dict_index_t::kRootPage];
  while (page->level > level) {
    // Takes the last pointer that sorts before the key, or with it for LE and G. For GE, a pointer
    // equal to the key is passed over in favour of the child to its left, so the cursor may end
    // after that leaf's last record and callers may have to move on.
    const int pointer = count_before(index.node_pointer, *page, key, includes_equal(mode), false) - 1;
    page = &index.pages[btr_node_ptr_get_child_page_no(index, page->rec(pointer))];
  }
  return *page;
}

PageCursor btr_cur_search(const dict_index_t& index, const dtuple_t& key, page_cur_mode_t mode, mtr_t& mtr,
                          const Page* hint) {
  // The hint is tried without the index latch. It may have been split since, or be a root that has
  // grown above the leaves, hence both checks. On failure only the latches taken since the
  // savepoint are released.
  if (hint) {
    const size_t savepoint = mtr.get_savepoint();
    const PageCursor cursor = page_cur_search(index, mtr.s_latch(*hint), key, mode);
    if (hint->is_leaf() && is_between_records(cursor, mode)) return cursor;
    mtr.release_to_savepoint(savepoint);
  }
  const std::shared_lock tree(index.lock);
  const Page& leaf = btr_descend(index, key, mode, 0);
  // Starts loading the bytes from 64 up to 384 before waiting for the latch. A prefetch is only a
  // hint and reads no value, so it needs no latch.
  for (size_t offset = 64; offset < kUsualSlotBytes; offset += 64) __builtin_prefetch(&leaf.body[offset]);
  mtr.s_latch(leaf);
  return {leaf, count_before(index.leaf, leaf, key, includes_equal(mode), true) - looks_backward(mode)};
}

PageCursor btr_cur_search_backward(const dict_index_t& index, const dtuple_t& key, page_cur_mode_t mode, mtr_t& mtr) {
  // Leaves must not be latched from right to left. With splits held off, one can be released before the other is taken.
  const std::shared_lock tree(index.lock);
  for (const Page* leaf = &btr_descend(index, key, mode, 0);; leaf = &index.pages[leaf->prev]) {
    // On a leaf further left, the same search lands on the last record, as the key sorts after
    // them all.
    const PageCursor cursor = page_cur_search(index, mtr.s_latch(*leaf), key, mode);
    if (!cursor.is_infimum() || leaf->prev == kNoPage) return cursor;
    mtr.release(*leaf);
  }
}

const rec_t* btr_find(const dict_index_t& index, const dtuple_t& key, mtr_t& mtr, const Page** last_leaf) {
  // LE stops at the last record not after the key, so one comparison tells whether the key exists.
  // The leaf is handed back as the hint for the next call, even when nothing was found.
  const PageCursor cursor = btr_cur_search(index, key, PAGE_CUR_LE, mtr, last_leaf ? *last_leaf : nullptr);
  if (last_leaf) *last_leaf = &cursor.page();
  return !cursor.is_infimum() && index.leaf.compare(key, cursor.rec()) == 0 ? cursor.rec() : nullptr;
}

bool btr_move_to_next_page(const dict_index_t& index, PageCursor& cursor, mtr_t& mtr) {
  const Page& page = cursor.page();
  if (page.next == kNoPage) return false;
  // The next leaf is latched before this one is released, so no change can slip in between.
  cursor = {mtr.s_latch(index.pages[page.next]), 0};
  mtr.release(page);
  return true;
}

bool btr_move_to_user_rec(const dict_index_t& index, PageCursor& cursor, mtr_t& mtr) {
  // A loop, because erasing records can leave a leaf empty and pages are not merged.
  while (cursor.is_supremum()) {
    if (!btr_move_to_next_page(index, cursor, mtr)) return false;
  }
  return true;
}

void btr_pcur_t::store_position(const dict_index_t& index, PageCursor cursor) {
  index_ = &index;
  cursor_ = cursor;
  modify_clock_ = cursor.page().modify_clock;
  record_ = index.leaf.bytes_of(cursor.rec());
}

btr_pcur_t::Restored btr_pcur_t::restore_position(mtr_t& mtr) const {
  // An equal clock means the saved index still holds, and no search is needed. Otherwise the
  // stored record's key is looked up again; if it is gone, the cursor stands before its place and
  // the flag is false.
  if (mtr.s_latch(cursor_.page()).modify_clock == modify_clock_) return {cursor_, true};
  mtr.release(cursor_.page());
  const dtuple_t key = stored_key();
  const PageCursor cursor = btr_cur_search(*index_, key, PAGE_CUR_LE, mtr);
  return {cursor, !cursor.is_infimum() && index_->leaf.compare(key, cursor.rec()) == 0};
}

}  // namespace velmora::host
