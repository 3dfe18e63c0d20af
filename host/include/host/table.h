// A table as one session has it open: a row buffer, the columns of interest, and a handler.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/dictionary.h"
#include "host/field.h"
#include "host/handler.h"
#include "host/session.h"

namespace velmora::host {

/// A set of column numbers.
class ColumnSet {
 public:
  explicit ColumnSet(size_t n_columns) : n_columns_(n_columns), words_((n_columns + 63) / 64) {}

  bool contains(size_t column) const { return words_[column / 64] >> (column % 64) & 1; }
  void set(size_t column) { words_[column / 64] |= uint64_t{1} << (column % 64); }
  void set_all() {
    for (size_t column = 0; column < n_columns_; ++column) set(column);
  }
  void clear_all() { words_.assign(words_.size(), 0); }

  /// Visits the columns that are in this set or in `other`, in ascending order.
  template <class Visitor>
  void for_each_in_union(const ColumnSet& other, Visitor visitor) const {
    for (size_t word = 0; word < words_.size(); ++word) {
      for (uint64_t bits = words_[word] | other.words_[word]; bits; bits &= bits - 1) {
        visitor(word * 64 + std::countr_zero(bits));
      }
    }
  }

 private:
  size_t n_columns_;
  std::vector<uint64_t> words_;
};

struct TABLE {
  TABLE(THD& thd, DictTableRef definition);

  /// From now on the handler reads only what the records of its index hold.
  void set_keyread(bool enabled) { key_read = enabled; }

  THD& in_use;
  DictTableRef s;
  Row record;
  /// A handler fills the fields of the columns in either set.
  ColumnSet read_set;
  ColumnSet write_set;
  bool key_read = false;
  handler file;
};

enum enum_mdl_type : uint8_t { MDL_SHARED_READ, MDL_SHARED_WRITE, MDL_EXCLUSIVE };
enum thr_lock_type : uint8_t { TL_READ, TL_WRITE };

// The waits below last at most the session's `lock_wait_timeout`, and failures are left in its diagnostics.

/// Takes the table's metadata lock and adds it to the session's open tables. Null on failure.
TABLE* open_table(THD& thd, std::string_view schema, std::string_view name, enum_mdl_type mdl_type);
/// An empty ticket on failure.
TableLock::Ticket mysql_lock_tables(THD& thd, TABLE& table, thr_lock_type type);
inline void mysql_unlock_tables(TableLock::Ticket lock) { lock.reset(); }
/// Closes the session's tables and releases their metadata locks.
void close_mysql_tables(THD& thd);

}  // namespace velmora::host
