// What index cursors and sequential cursors have in common.
#pragma once

#include <cstdint>
#include <span>

#include "cshim/common.h"
#include "cshim/cursor.h"
#include "host/key.h"

namespace velmora::storage {

class TableCursor {
 public:
  TableCursor(const TableCursor&) = delete;

  /// Gives how many of the columns can be read; the read set changes only if all can.
  size_t set_readset(std::span<const uint32_t> fields);

 protected:
  /// Gives the transaction of the table's session its read view.
  TableCursor(TABLE& table, uint32_t snapshot_donor);
  ~TableCursor() = default;

  /// Without regard to case; null when there is none.
  const KEY* find_key(const char* name) const;
  /// The part of a range that follows a row already read, given by its unique key in the index.
  struct RestOfRange {
    const dtuple_t& last;
    bool reverse;
  };

  /// Without a key, reads the clustered index. With `rest`, reads only what follows its row. True on success.
  bool read_in_parallel(const KEY* key, bool index_only, const key_range* start, const key_range* end, size_t n_threads,
                        Parallel_load_func load_cb, void* argument, const RestOfRange* rest = nullptr) const;

  TABLE& table_;
};

}  // namespace velmora::storage
