// What one thread of a parallel read has gathered, and its handing over to the load callback.
#pragma once

#include <span>

#include "cshim/cursor.h"
#include "cshim/row_batch.h"

namespace velmora::storage {

enum dberr_t : uint8_t { DB_SUCCESS, DB_ERROR, DB_INTERRUPTED, DB_OUT_OF_MEMORY };

using Parallel_load_fn = Parallel_load_func;

/// Aligned so that the counters of two threads never share a cache line.
class alignas(64) ThreadCtx {
 public:
  ThreadCtx(size_t id, const RowTemplate& row_template, Parallel_load_fn fn, void* argument)
      : id_(id), batch_(row_template), fn_(fn), argument_(argument) {}

  size_t id() const { return id_; }
  size_t n_read() const { return n_read_; }

  /// Copies the rows, so their records need to stay latched only until it returns. A full batch is sent when the next
  /// row needs its room. `read_ahead` is brought into the cache meanwhile.
  dberr_t process_rows(std::span<const rec_t* const> recs, std::span<const std::byte> read_ahead = {});
  dberr_t process_row(const rec_t* rec) { return process_rows({&rec, 1}); }

  /// Hands the waiting rows, if any, to the callback.
  dberr_t send_batch();

 private:
  size_t id_;
  RowBatch batch_;
  size_t n_read_ = 0;
  Parallel_load_fn fn_;
  void* argument_;
};

}  // namespace velmora::storage
