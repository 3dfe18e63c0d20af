/*
 * Turns parsed columns and keys into in-memory tables and keeps them in one map that threads
 * search by name. make_table adds hidden columns, picks the key that orders the rows, and builds
 * that index before the others. add_table publishes the result; from then on lookups share the
 * lock, while adding and dropping take it exclusively. A table counts as in use from
 * dd_table_open_on_name to dd_table_close, and drop_all_tables throws while one is.
 */
#include "host/dictionary.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <shared_mutex>
#include <stdexcept>

#include "catalog.h"

namespace velmora::host {
namespace {

std::shared_mutex tables_mutex;
// Never destroyed: a plugin's threads may outlive main.
auto& tables = *new std::map<std::string, std::unique_ptr<dict_table_t>>;

void append_missing(std::vector<unsigned>& list, std::span<const unsigned> col_nos) {
  for (const unsigned col_no : col_nos) {
    if (std::ranges::find(list, col_no) == list.end()) list.push_back(col_no);
  }
}

void add_columns(dict_table_t& table, const std::vector<ColumnDef>& user_columns) {
  table.columns = user_columns;
  // Noted before the hidden columns are appended: add_key takes a column number at or above this
  // count for a hidden column.
  table.n_user_columns = user_columns.size();
  for (const auto& [name, bytes] : {std::pair{"DB_ROW_ID", sizeof table.next_row_id},
                                    {"DB_TRX_ID", sizeof(trx_id_t)},
                                    {"DB_ROLL_PTR", sizeof(uint32_t)},
                                    {"DB_CHILD_PAGE", sizeof(page_no_t)}}) {
    table.columns.push_back({.name = name, .length = static_cast<uint32_t>(bytes), .is_unsigned = true});
  }
  for (ColumnDef& column : table.columns) column.choose_storage();
}

/// Null when no key can order the rows.
const KeyDefinition* choose_clustered_key(const TableDefinition& definition) {
  const auto& keys = definition.keys;
  // The primary key wins, then the first unique key without a nullable column. Given UNIQUE a
  // (nullable) and UNIQUE b (NOT NULL), b is chosen. The result points into the definition, and
  // make_table recognises the chosen key by that address.
  auto key = std::ranges::find(keys, kPrimaryKeyName, &KeyDefinition::name);
  if (key != keys.end()) return &*key;
  const auto is_nullable = [&](unsigned col_no) { return definition.columns[col_no].nullable; };
  key =
      std::ranges::find_if(keys, [&](auto& k) { return k.is_unique && std::ranges::none_of(k.col_nos, is_nullable); });
  return key != keys.end() ? &*key : nullptr;
}

const dict_index_t& add_index(dict_table_t& table, const KeyDefinition& key, const KeyDefinition& clustered_key) {
  dict_index_t& index = *table.indexes.emplace_back(std::make_unique<dict_index_t>());
  index.name = key.name;
  index.table = &table;
  index.is_clustered = &key == &clustered_key;
  index.is_unique = key.is_unique;
  index.n_user_fields = key.col_nos.size();

  // The clustered key's columns make entries with equal keys distinct. Under PRIMARY KEY (0), a
  // key on column 2 gets the fields 2, 0, and a key on (2, 0) stays as it is; both have two fields
  // unique in the tree.
  std::vector<unsigned> fields = key.col_nos;
  append_missing(fields, clustered_key.col_nos);
  index.n_unique_in_tree = fields.size();
  std::vector<unsigned> pointer_fields = fields;
  pointer_fields.push_back(table.col_no(dict_table_t::kChildPage));
  index.node_pointer = RecordLayout(table.columns, pointer_fields);

  if (index.is_clustered) {
    // A clustered leaf holds the whole row. With columns 0, 1, 2 and the key on 1, its fields are
    // 1, DB_TRX_ID, DB_ROLL_PTR, 0, 2.
    fields.insert(fields.end(), {table.col_no(dict_table_t::kTrxId), table.col_no(dict_table_t::kRollPtr)});
    std::vector<unsigned> all(table.n_user_columns);
    std::iota(all.begin(), all.end(), 0);
    append_missing(fields, all);
  }
  index.leaf = RecordLayout(table.columns, fields);
  return index;
}

void add_key(dict_table_t& table, const dict_index_t& index) {
  KEY key{.name = index.name,
          .flags = index.is_unique ? HA_NOSAME : 0,
          .user_defined_key_parts = static_cast<unsigned>(index.n_user_fields),
          .index = &index};
  // A non-unique key also shows the clustered columns appended to it. A key on column 2 under
  // PRIMARY KEY (0) gets two parts, but key_length counts only the first.
  for (const auto& field : index.leaf.fields().first(index.is_unique ? index.n_user_fields : index.n_unique_in_tree)) {
    if (field.col_no >= table.n_user_columns) continue;
    const KEY_PART_INFO& part = key.key_part.emplace_back(*field.column, field.col_no);
    if (key.key_part.size() <= index.n_user_fields) key.key_length += part.store_length;
  }
  table.keys.push_back(std::move(key));
}

}  // namespace

uint32_t StableHeap::add(std::string_view bytes) {
  std::string padded(bytes.size() + kRecordPadding, '\0');
  bytes.copy(padded.data(), bytes.size());
  std::lock_guard lock(mutex_);
  strings_.push_back(std::move(padded));
  return strings_.size();
}

const char* StableHeap::operator[](uint32_t number) const {
  std::lock_guard lock(mutex_);
  return strings_[number - 1].data();
}

dict_index_t* dict_table_t::find_index(std::string_view index_name) const {
  for (const auto& index : indexes) {
    if (innobase_strcasecmp(index->name, index_name) == 0) return index.get();
  }
  return nullptr;
}

std::unique_ptr<dict_table_t> make_table(std::string name, const TableDefinition& definition, size_t page_capacity) {
  auto table = std::make_unique<dict_table_t>();
  table->name = std::move(name);
  table->page_capacity = page_capacity;
  add_columns(*table, definition.columns);

  const KeyDefinition row_id_key{"GEN_CLUST_INDEX", true, {table->col_no(dict_table_t::kRowId)}};
  const KeyDefinition* declared = choose_clustered_key(definition);
  const KeyDefinition& clustered_key = declared ? *declared : row_id_key;
  // The clustered index must come first, because load_rows treats every later one as secondary. A
  // generated key gets no KEY entry, so then keys[i] belongs to indexes[i + 1] instead of
  // indexes[i].
  const dict_index_t& clustered = add_index(*table, clustered_key, clustered_key);
  if (declared) add_key(*table, clustered);
  for (const KeyDefinition& key : definition.keys) {
    if (&key != declared) add_key(*table, add_index(*table, key, clustered_key));
  }
  return table;
}

void add_table(std::unique_ptr<dict_table_t> table) {
  // Copied because emplace may already have moved the table away when it finds the name taken, and
  // the message needs it.
  const std::string name = table->name;
  std::lock_guard lock(tables_mutex);
  if (!tables.emplace(name, std::move(table)).second) throw std::runtime_error("the table " + name + " exists twice");
}

void drop_all_tables() {
  std::lock_guard lock(tables_mutex);
  // All counts are checked before anything is destroyed, so a refusal leaves the map whole.
  for (const auto& [name, table] : tables) {
    if (table->n_ref_count != 0) throw std::runtime_error("the table " + name + " is still open");
  }
  tables.clear();
}

DictTableRef dd_table_open_on_name(const std::string& name) {
  std::shared_lock lock(tables_mutex);
  const auto entry = tables.find(name);
  if (entry == tables.end()) return nullptr;
  // Counted under the lock, so that drop_all_tables cannot destroy the table between the lookup
  // and this step.
  ++entry->second->n_ref_count;
  return DictTableRef(entry->second.get());
}

void dd_table_close(dict_table_t* table) { --table->n_ref_count; }

std::string normalize_table_name(std::string_view schema, std::string_view table) {
  return std::string(schema).append("/").append(table);
}

}  // namespace velmora::host
