#include "cshim/partition.h"

#include <algorithm>

namespace velmora::storage {
namespace {

class Partitioner {
 public:
  Partitioner(const dict_index_t& index, const Range& range, size_t split_level, size_t n_threads)
      : index_(index), range_(range), split_level_(split_level), n_pieces_(std::max<size_t>(2 * n_threads, 1)) {}

  std::vector<Range> run() && {
    partition_page(dict_index_t::kRootPage, 0);
    return std::move(ranges_);
  }

 private:
  void partition_page(page_no_t page_no, size_t depth) {
    const size_t savepoint = mtr_.get_savepoint();
    const Page& page = mtr_.s_latch(index_.pages[page_no]);
    if (page.is_leaf()) {
      begin_sub_range(range_.start->first_from(index_, page));
    } else {
      partition_children(page, depth);
    }
    mtr_.release_to_savepoint(savepoint);
  }

  void partition_children(const Page& page, size_t depth) {
    const int first = pointer_to_start(page).index();
    const int count = range_.end->first_beyond(index_, page).index() - first;
    const bool is_cut_here = depth >= split_level_;
    const int step = is_cut_here ? std::max(count / static_cast<int>(n_pieces_), 1) : 1;
    for (int i = 0; i < count; ++i) {
      // The children in between fall to the sub-range begun before them.
      if (i % step != 0 && i + 1 != count) continue;
      const page_no_t child = btr_node_ptr_get_child_page_no(index_, page.rec(first + i));
      if (!is_cut_here) {
        partition_page(child, depth + 1);
        continue;
      }
      const size_t savepoint = mtr_.get_savepoint();
      begin_sub_range(start_of_range(child));
      mtr_.release_to_savepoint(savepoint);
    }
  }

  /// The node pointer to the first child that can hold records in range: the one before the first that is in range
  /// itself. On a page that lies wholly after the start, that is its first.
  PageCursor pointer_to_start(const Page& page) const {
    return {page, std::max(range_.start->first_from(index_, page).index() - 1, 0)};
  }

  /// Descends to where the range starts within a subtree, which may be the supremum of a leaf.
  PageCursor start_of_range(page_no_t page_no) {
    const Page* page = &mtr_.s_latch(index_.pages[page_no]);
    while (!page->is_leaf()) {
      page = &mtr_.s_latch(index_.pages[btr_node_ptr_get_child_page_no(index_, pointer_to_start(*page).rec())]);
    }
    return range_.start->first_from(index_, *page);
  }

  /// Ends the last sub-range at the first record from `cursor` on, and begins the next one there.
  void begin_sub_range(PageCursor cursor) {
    if (!btr_move_to_user_rec(index_, cursor, mtr_)) return;
    if (cursor.index() >= range_.end->first_beyond(index_, cursor.page()).index()) return;
    if (!ranges_.empty()) ranges_.back().end = std::make_shared<Iter>(index_, cursor, false);
    ranges_.push_back({create_persistent_cursor(cursor), range_.end});
  }

  std::shared_ptr<const Iter> create_persistent_cursor(PageCursor cursor) const {
    return std::make_shared<Iter>(index_, cursor, true);
  }

  const dict_index_t& index_;
  const Range& range_;
  size_t split_level_;
  size_t n_pieces_;
  std::vector<Range> ranges_;
  mtr_t mtr_;
};

}  // namespace

Iter::Iter(const KEY& key, const key_range& image, bool include) : include_(include) {
  row_sel_convert_mysql_key_to_innobase(tuple_.emplace(), key, image.image());
}

Iter::Iter(const dict_index_t& index, PageCursor cursor, bool include) : include_(include) {
  pcur_.store_position(index, cursor);
  tuple_ = pcur_.stored_key();
}

PageCursor Iter::first_from(const dict_index_t& index, const Page& page) const {
  return tuple_ ? page_cur_search(index, page, *tuple_, include_ ? PAGE_CUR_GE : PAGE_CUR_G) : PageCursor(page, 0);
}

PageCursor Iter::first_beyond(const dict_index_t& index, const Page& page) const {
  const PageCursor supremum(page, page.n_recs);
  if (!tuple_ || page.n_recs == 0) return supremum;
  // On all pages of a range but its last, this one comparison settles it.
  if (index.layout_of(page).compare(*tuple_, page.rec(page.n_recs - 1)) > 0) return supremum;
  return page_cur_search(index, page, *tuple_, include_ ? PAGE_CUR_G : PAGE_CUR_GE);
}

std::vector<Range> partition_range(const dict_index_t& index, const Range& range, size_t split_level,
                                   size_t n_threads) {
  return Partitioner(index, range, split_level, n_threads).run();
}

}  // namespace velmora::storage
