// Searching B+trees, and positions in them that survive the release of latches.
#pragma once

#include <string>

#include "host/dictionary.h"
#include "host/page.h"

namespace velmora::host {

/// The last record below or at a key, or the first record at or above it. A key may be a prefix.
enum page_cur_mode_t : uint8_t { PAGE_CUR_L, PAGE_CUR_LE, PAGE_CUR_GE, PAGE_CUR_G };

/// Ends on the infimum or the supremum when the page has no such record.
PageCursor page_cur_search(const dict_index_t& index, const Page& page, const dtuple_t& key, page_cur_mode_t mode);

page_no_t btr_node_ptr_get_child_page_no(const dict_index_t& index, const rec_t* node_pointer);

/// Searches the leaf where `key` belongs and leaves it S-latched in `mtr`. The record asked for may lie on a
/// neighbour, in which case the cursor is on the infimum or the supremum. `hint`, a page of the same index, is tried
/// before the tree is descended.
PageCursor btr_cur_search(const dict_index_t& index, const dtuple_t& key, page_cur_mode_t mode, mtr_t& mtr,
                          const Page* hint = nullptr);

/// The same for PAGE_CUR_L and PAGE_CUR_LE, but moving left as far as needed: the infimum means that there is none.
PageCursor btr_cur_search_backward(const dict_index_t& index, const dtuple_t& key, page_cur_mode_t mode, mtr_t& mtr);

/// The record with exactly that unique key, latched in `mtr`, or null. `last_leaf`, if given, carries the hint from
/// one search to the next.
const rec_t* btr_find(const dict_index_t& index, const dtuple_t& key, mtr_t& mtr, const Page** last_leaf = nullptr);

/// Moves to the start of the next leaf, which is latched before this one is released. False at the last leaf.
bool btr_move_to_next_page(const dict_index_t& index, PageCursor& cursor, mtr_t& mtr);

/// From the supremum, moves on to the first record of a later leaf. False when the index has no further record.
bool btr_move_to_user_rec(const dict_index_t& index, PageCursor& cursor, mtr_t& mtr);

/// A persistent cursor: remembers a user record of a leaf.
class btr_pcur_t {
 public:
  struct Restored {
    PageCursor cursor;
    /// False when the record is gone; the cursor is then on what came before it, which may be the infimum.
    bool found;
  };

  void store_position(const dict_index_t& index, PageCursor cursor);
  /// Latches the leaf in `mtr`.
  Restored restore_position(mtr_t& mtr) const;
  /// The unique key of the stored record, valid until the next store or a move of this object.
  dtuple_t stored_key() const { return index_->key_of(record_.data()); }

 private:
  const dict_index_t* index_ = nullptr;
  PageCursor cursor_;
  uint32_t modify_clock_ = 0;
  std::string record_;
};

}  // namespace velmora::host
