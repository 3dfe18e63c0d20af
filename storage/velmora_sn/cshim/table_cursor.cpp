/*
 * Gives cursors their read view, read set and key lookup, and runs a parallel read for them. The
 * read set must be chosen before `read_in_parallel`, since the reader builds its row template from
 * it on opening.
 */
#include "cshim/table_cursor.h"

#include <algorithm>

#include "cshim/innodb_api.h"
#include "host/table.h"

namespace velmora::storage {

TableCursor::TableCursor(TABLE& table, uint32_t snapshot_donor) : table_(table) {
  CommonApi::copy_or_assign_read_view(*thd_to_trx(current_thd()), snapshot_donor);
}

size_t TableCursor::set_readset(std::span<const uint32_t> fields) {
  const auto refused = std::ranges::find_if(fields, [&](uint32_t field) {
    return field >= table_.record.size() || table_.record[field].column().is_virtual;
  });
  // Checked before anything is cleared, so a refusal leaves the old read set whole. For fields 0,
  // 3 and 9 of a table with 5 columns the result is 2.
  if (refused != fields.end()) return refused - fields.begin();
  table_.read_set.clear_all();
  for (const uint32_t field : fields) table_.read_set.set(field);
  return fields.size();
}

const KEY* TableCursor::find_key(const char* name) const {
  const auto& keys = table_.s->keys;
  const auto key =
      std::ranges::find_if(keys, [&](const KEY& each) { return innobase_strcasecmp(each.name, name) == 0; });
  return key != keys.end() ? &*key : nullptr;
}

bool TableCursor::read_in_parallel(const KEY* key, bool index_only, const key_range* start, const key_range* end,
                                   size_t n_threads, Parallel_load_func load_cb, void* argument,
                                   const RestOfRange* rest) const try {
  const auto reader = ParallelIndexReader::open(table_, key ? key->name.c_str() : nullptr, index_only);
  if (!reader) return false;
  reader->set_range_scan(start, end);
  // Has to come after `set_range_scan`, which would overwrite the bound set here.
  if (rest) reader->set_rest_after(rest->last, rest->reverse);
  reader->set_load_cb(load_cb, argument);
  return reader->run(n_threads);
} catch (const std::bad_alloc&) {
  return false;
}

}  // namespace velmora::storage
