// Tables and indexes as the storage engine keeps them, and their lookup by name.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/column.h"
#include "host/key.h"
#include "host/page.h"
#include "host/table_lock.h"

namespace velmora::host {

struct dict_table_t;

/// The fields of a clustered index are its key, DB_TRX_ID, DB_ROLL_PTR and the other columns. Those of a secondary
/// index are its key and the rest of the clustered key.
struct dict_index_t {
  static constexpr page_no_t kRootPage = 0;

  std::string name;
  dict_table_t* table = nullptr;
  bool is_clustered = false;
  bool is_unique = false;
  /// How many leading fields were declared.
  size_t n_user_fields = 0;
  /// How many leading fields tell the records of the tree apart.
  size_t n_unique_in_tree = 0;
  RecordLayout leaf;
  RecordLayout node_pointer;
  PageStore pages;
  mutable IndexLatch lock;

  const RecordLayout& layout_of(const Page& page) const { return page.is_leaf() ? leaf : node_pointer; }
  dtuple_t key_of(const rec_t* leaf_rec) const { return leaf.key_of(leaf_rec, n_unique_in_tree); }
};

/// Byte strings that keep their address as long as the heap lives, each followed by `kRecordPadding`. Thread-safe.
class StableHeap {
 public:
  /// Gives the string's number, from 1.
  uint32_t add(std::string_view bytes);
  const char* operator[](uint32_t number) const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> strings_;
};

struct dict_table_t {
  /// The columns that follow the user's.
  enum SystemColumn : uint8_t { kRowId, kTrxId, kRollPtr, kChildPage };

  /// The schema, '/' and the table.
  std::string name;
  std::vector<ColumnDef> columns;
  size_t n_user_columns = 0;
  /// The clustered index comes first.
  std::vector<std::unique_ptr<dict_index_t>> indexes;
  /// The declared indexes as the SQL layer sees them.
  std::vector<KEY> keys;
  /// The bytes of a page that records may fill.
  size_t page_capacity = Page::kCapacity;

  StableHeap external_strings;
  /// Earlier versions of clustered records, numbered by DB_ROLL_PTR.
  StableHeap old_versions;
  /// Held for the whole of a change to one row.
  std::mutex write_mutex;
  uint64_t next_row_id = 0;

  TableLock metadata_lock;
  TableLock data_lock;
  std::atomic<size_t> n_ref_count = 0;
  /// When not 0, handlers fail with this code in place of visiting an index.
  std::atomic<int> injected_error = 0;

  std::span<const ColumnDef> user_columns() const { return std::span(columns).first(n_user_columns); }
  unsigned col_no(SystemColumn column) const { return n_user_columns + column; }
  dict_index_t& clustered_index() const { return *indexes.front(); }
  /// Without regard to case; null when there is none.
  dict_index_t* find_index(std::string_view index_name) const;
};

void dd_table_close(dict_table_t* table);

struct DictTableCloser {
  void operator()(dict_table_t* table) const { dd_table_close(table); }
};
using DictTableRef = std::unique_ptr<dict_table_t, DictTableCloser>;

/// Null when there is no table of that `dict_table_t::name`.
DictTableRef dd_table_open_on_name(const std::string& name);

std::string normalize_table_name(std::string_view schema, std::string_view table);

}  // namespace velmora::host
