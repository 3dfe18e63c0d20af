// Changing B+trees beside their readers. One thread at a time changes a table.
//
// Writes are rare in this host, so a change simply writes its page anew. Pages split, and never merge.
#pragma once

#include <string_view>

#include "host/btree.h"

namespace velmora::host {

/// The page of that level where `key` belongs, not latched. Needs the index latch.
Page& btr_descend(const dict_index_t& index, const dtuple_t& key, page_cur_mode_t mode, uint16_t level);

/// Inserts a leaf record, in place of the one with the same unique key if there is one.
void btr_put(dict_index_t& index, std::string_view record, trx_id_t writer);

/// Removes the leaf record with that unique key, if there is one.
void btr_erase(dict_index_t& index, const dtuple_t& key);

}  // namespace velmora::host
