// A client connection in the host's own process: what tests use in place of SQL to change tables beside their readers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/session.h"
#include "host/table.h"

namespace velmora::host {

/// Tables are named "schema/table", and values are given as their text, or absent for NULL. Every failure is a
/// `std::runtime_error`. There are no row locks: changing a row that another open transaction has changed fails.
class Connection {
 public:
  using Text = std::optional<std::string>;
  using Texts = std::vector<Text>;

  /// Rolls back.
  ~Connection() { rollback(); }

  uint32_t id() const { return thd_.thread_id(); }

  /// Starts a transaction with a snapshot, which others can share by naming `id` as their donor. Without it, the first
  /// change starts a transaction that has none.
  void begin();
  void commit();
  void rollback();

  // `key` holds the values of the clustered key.
  void insert(const std::string& table, const Texts& row);
  void update(const std::string& table, const Texts& key, const std::string& column, const Text& value);
  void erase(const std::string& table, const Texts& key);

  /// Holds the table's metadata lock exclusively until the transaction ends.
  void lock_table(const std::string& table);

  /// Removes a deleted row from all indexes. False, with nothing done, while some open view still sees the row.
  static bool purge(const std::string& table, const Texts& key);
  /// Interrupts what the session with that id is doing.
  static void kill(uint32_t id);

 private:
  struct Change {
    DictTableRef table;
    /// The clustered records before and after; the first is empty for a new key.
    std::string before, after;
  };

  enum class Write : uint8_t { kInsert, kUpdate, kDelete };

  /// Makes a clustered record with the columns of `content` the latest version under its key.
  void write(dict_table_t& table, const rec_t* content, Write kind);

  THD thd_;
  std::vector<Change> undo_log_;
};

}  // namespace velmora::host
