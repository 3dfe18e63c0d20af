#include "connection.h"

#include <ranges>
#include <stdexcept>

#include "btree_write.h"
#include "host/version.h"
#include "record_builder.h"

namespace velmora::host {
namespace {

void require(bool holds, const std::string& failure) {
  if (!holds) throw std::runtime_error(failure);
}

/// A table that no other thread changes meanwhile.
struct WriteAccess {
  explicit WriteAccess(const std::string& name) : table(dd_table_open_on_name(name)) {
    require(table != nullptr, "no table " + name);
    lock = std::unique_lock(table->write_mutex);
  }

  DictTableRef table;
  std::unique_lock<std::mutex> lock;
};

auto secondary_indexes(const dict_table_t& table) { return std::span(table.indexes).subspan(1); }

void assign(Field& field, const Connection::Text& text) {
  text ? field.set_notnull() : field.set_null();
  require(text ? field.store_strict(*text) : field.column().nullable, "bad value for " + field.column().name);
}

/// A copy of the clustered record with that key; empty if there is none.
std::string latest_version(const dict_table_t& table, const dtuple_t& key) {
  mtr_t mtr;
  const rec_t* rec = btr_find(table.clustered_index(), key, mtr);
  return rec ? std::string(table.clustered_index().leaf.bytes_of(rec)) : "";
}

std::string latest_version(const dict_table_t& table, const Connection::Texts& key) {
  const dict_index_t& clustered = table.clustered_index();
  require(key.size() == clustered.n_unique_in_tree, "the key needs a value for each of its columns");
  Row values(table.columns);
  dtuple_t tuple;
  for (size_t i = 0; i < key.size(); ++i) {
    assign(values[clustered.leaf[i].col_no], key[i]);
    tuple.push_back(values[clustered.leaf[i].col_no].value());
  }
  return latest_version(table, tuple);
}

bool is_live(std::string_view version) { return !version.empty() && !rec_get_deleted_flag(version.data()); }

/// The record that `index` has for a version of a row.
std::string record_for(const dict_index_t& index, const rec_t* version, char flags = 0) {
  RecordBuilder builder(*index.table);
  builder.set(index.table->clustered_index().leaf, version);
  return std::string(builder.build(index.leaf, flags));
}

/// Fails if another live row has the key that `version` has in a unique secondary index.
void check_unique(const dict_index_t& index, const rec_t* version) {
  const std::string record = record_for(index, version);
  const dtuple_t key = index.leaf.key_of(record.data(), index.n_user_fields);
  for (size_t i = 0; i < key.size(); ++i) {
    if (key[i].is_null()) return;
  }
  mtr_t mtr;
  for (PageCursor cursor = btr_cur_search(index, key, PAGE_CUR_GE, mtr);
       btr_move_to_user_rec(index, cursor, mtr) && index.leaf.compare(key, cursor.rec()) == 0; cursor.move_to_next()) {
    const bool is_own = index.leaf.compare(index.key_of(record.data()), cursor.rec()) == 0;
    require(is_own || rec_get_deleted_flag(cursor.rec()), "duplicate entry for key " + index.name);
  }
}

/// Moves the secondary indexes from one version of a row to another.
void change_secondaries(dict_table_t& table, std::string_view from, std::string_view to, trx_id_t writer) {
  for (const auto& index : secondary_indexes(table)) {
    const std::string old_record = is_live(from) ? record_for(*index, from.data()) : "";
    const std::string new_record = is_live(to) ? record_for(*index, to.data()) : "";
    if (old_record == new_record) continue;
    if (is_live(from)) btr_put(*index, record_for(*index, from.data(), kRecDeleteMark), writer);
    if (is_live(to)) btr_put(*index, new_record, writer);
  }
}

}  // namespace

void Connection::begin() {
  trx_start_if_not_started_xa_low(thd_.trx, true);
  trx_assign_read_view(thd_.trx);
}

void Connection::commit() {
  trans_commit_stmt(thd_);
  close_mysql_tables(thd_);
  undo_log_.clear();
}

void Connection::rollback() {
  for (const auto& [table, before, after] : std::views::reverse(undo_log_)) {
    std::lock_guard lock(table->write_mutex);
    // The reverse of `write`: while the clustered record is this transaction's, readers distrust the secondary ones.
    change_secondaries(*table, after, before, thd_.trx.id);
    dict_index_t& clustered = table->clustered_index();
    btr_put(clustered, before.empty() ? record_for(clustered, after.data(), kRecDeleteMark) : before, thd_.trx.id);
  }
  commit();
}

void Connection::write(dict_table_t& table, const rec_t* content, Write kind) {
  trx_start_if_not_started_xa_low(thd_.trx, true);
  dict_index_t& clustered = table.clustered_index();
  std::string before = latest_version(table, clustered.key_of(content));
  require(is_live(before) != (kind == Write::kInsert), is_live(before) ? "duplicate entry" : "no such row");
  if (!before.empty()) {
    const trx_id_t last_writer = rec_get_trx_id(clustered, before.data());
    std::lock_guard lock(trx_sys.mutex);
    require(last_writer == thd_.trx.id || !trx_sys.active_ids.contains(last_writer), "the row is being changed");
  }
  for (const auto& index : secondary_indexes(table)) {
    if (index->is_unique && kind != Write::kDelete) check_unique(*index, content);
  }

  RecordBuilder builder(table);
  builder.set(clustered.leaf, content);
  builder.set(dict_table_t::kTrxId, thd_.trx.id);
  builder.set(dict_table_t::kRollPtr, before.empty() ? 0 : table.old_versions.add(before));
  std::string after(builder.build(clustered.leaf, kind == Write::kDelete ? kRecDeleteMark : 0));
  btr_put(clustered, after, thd_.trx.id);
  change_secondaries(table, before, after, thd_.trx.id);
  undo_log_.push_back({dd_table_open_on_name(table.name), std::move(before), std::move(after)});
}

void Connection::insert(const std::string& name, const Texts& values) {
  const auto [table, lock] = WriteAccess(name);
  Row row(table->user_columns());
  require(values.size() == row.size(), "the row needs a value for each column");
  for (size_t i = 0; i < row.size(); ++i) assign(row[i], values[i]);
  RecordBuilder builder(*table);
  builder.set(row);
  builder.set(dict_table_t::kRowId, table->next_row_id++);
  write(*table, builder.build(table->clustered_index().leaf).data(), Write::kInsert);
}

void Connection::update(const std::string& name, const Texts& key, const std::string& column, const Text& value) {
  const auto [table, lock] = WriteAccess(name);
  const dict_index_t& clustered = table->clustered_index();
  const std::string before = latest_version(*table, key);
  require(is_live(before), "no such row");
  const auto columns = table->user_columns();
  const size_t col_no = std::ranges::find(columns, column, &ColumnDef::name) - columns.begin();
  require(col_no < columns.size(), "no column " + column);

  Row row(columns);
  assign(row[col_no], value);
  RecordBuilder builder(*table);
  builder.set(clustered.leaf, before.data());
  builder.set(col_no, row[col_no].value());
  const rec_t* after = builder.build(clustered.leaf).data();
  if (clustered.leaf.compare(clustered.key_of(after), before.data()) == 0) return write(*table, after, Write::kUpdate);
  write(*table, before.data(), Write::kDelete);
  write(*table, after, Write::kInsert);
}

void Connection::erase(const std::string& name, const Texts& key) {
  const auto [table, lock] = WriteAccess(name);
  const std::string before = latest_version(*table, key);
  require(is_live(before), "no such row");
  write(*table, before.data(), Write::kDelete);
}

void Connection::lock_table(const std::string& name) {
  const size_t slash = name.find('/');
  require(open_table(thd_, name.substr(0, slash), name.substr(slash + 1), MDL_EXCLUSIVE), "cannot lock " + name);
}

bool Connection::purge(const std::string& name, const Texts& key) {
  const auto [table, lock] = WriteAccess(name);
  dict_index_t& clustered = table->clustered_index();
  const std::string deleted = latest_version(*table, key);
  require(!deleted.empty() && !is_live(deleted), "no such deleted row");
  if (std::lock_guard system_lock(trx_sys.mutex);
      !trx_sys.mvcc.is_visible_to_all(rec_get_trx_id(clustered, deleted.data()))) {
    return false;
  }
  for (const rec_t* version = deleted.data(); version; version = rec_get_previous_version(clustered, version)) {
    for (const auto& index : secondary_indexes(*table)) {
      btr_erase(*index, index->key_of(record_for(*index, version).data()));
    }
  }
  btr_erase(clustered, clustered.key_of(deleted.data()));
  return true;
}

void Connection::kill(uint32_t id) {
  const auto [thd, data_lock] = Global_THD_manager::get_instance().find_thd(id);
  require(thd != nullptr, "no such session");
  thd->trx.killed = true;
}

}  // namespace velmora::host
