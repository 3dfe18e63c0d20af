/*
 * Walks a clustered record back through its older versions and relates secondary index records to
 * their rows. Fields are matched by column number, because the two indexes hold them in different
 * places.
 */
#include "host/version.h"

#include "compare.h"

namespace velmora::host {

const rec_t* rec_get_previous_version(const dict_index_t& clustered, const rec_t* rec) {
  const auto roll_ptr = read_unaligned<uint32_t>(rec + clustered.leaf[clustered.n_unique_in_tree + 1].offset);
  return roll_ptr != 0 ? clustered.table->old_versions[roll_ptr] : nullptr;
}

// Gives null if the view can see no version. A delete-marked version is returned like the others,
// so the caller must test for it.
const rec_t* row_vers_build_for_consistent_read(const dict_index_t& clustered, const rec_t* rec, const ReadView& view) {
  while (rec && !view.changes_visible(rec_get_trx_id(clustered, rec))) rec = rec_get_previous_version(clustered, rec);
  return rec;
}

void row_build_row_ref_in_tuple(dtuple_t& ref, const dict_index_t& index, const rec_t* rec) {
  const dict_index_t& clustered = index.table->clustered_index();
  ref.clear();
  for (const RecordField& field : clustered.leaf.fields().first(clustered.n_unique_in_tree)) {
    ref.push_back(index.leaf.find(field.col_no)->value_in(rec));
  }
}

// A secondary record can outlast a change of its row, so the version that the view sees must still
// hold the same values.
bool row_sel_sec_rec_is_for_clust_rec(const rec_t* rec, const dict_index_t& index, const rec_t* version) {
  const RecordLayout& clustered = index.table->clustered_index().leaf;
  const auto matches = [&](const RecordField& field) {
    return compare_values(*field.column, field.value_in(rec), clustered.find(field.col_no)->value_in(version)) == 0;
  };
  return !rec_get_deleted_flag(version) && std::ranges::all_of(index.leaf.fields().first(index.n_user_fields), matches);
}

}  // namespace velmora::host
