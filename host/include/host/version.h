// The versions of a row, and how secondary records refer to them.
//
// A clustered record is the latest version of its row and begins a chain of older ones. A secondary record has no
// versions: a change of its key marks it deleted and adds another.
#pragma once

#include "host/dictionary.h"
#include "host/transaction.h"

namespace velmora::host {

inline trx_id_t rec_get_trx_id(const dict_index_t& clustered, const rec_t* rec) {
  return read_unaligned<trx_id_t>(rec + clustered.leaf[clustered.n_unique_in_tree].offset);
}

/// The version before a clustered record, or null. Old versions stay valid as long as the table.
const rec_t* rec_get_previous_version(const dict_index_t& clustered, const rec_t* rec);

/// The latest version of `rec` that the view sees, which may be marked deleted; null when it sees none.
const rec_t* row_vers_build_for_consistent_read(const dict_index_t& clustered, const rec_t* rec, const ReadView& view);

/// Whether the view sees every change to the page, so that the delete marks of its records tell the whole story.
inline bool lock_sec_rec_cons_read_sees(const Page& page, const ReadView& view) { return view.sees(page.max_trx_id); }

/// Makes `ref` the clustered key of a record of any index.
void row_build_row_ref_in_tuple(dtuple_t& ref, const dict_index_t& index, const rec_t* rec);

/// Whether a version of a clustered record is not marked deleted and has the values of `rec` in the declared columns
/// of `index`.
bool row_sel_sec_rec_is_for_clust_rec(const rec_t* rec, const dict_index_t& index, const rec_t* version);

}  // namespace velmora::host
