/*
 * Gathers rows into a batch and passes it to the load callback whenever it is full and more rows
 * come.
 */
#include "cshim/thread_ctx.h"

#include <algorithm>

namespace velmora::storage {

dberr_t ThreadCtx::process_rows(std::span<const rec_t* const> recs, std::span<const std::byte> read_ahead) {
  while (!recs.empty()) {
    if (batch_.n_rows() == kMaxBatchRows && send_batch() != DB_SUCCESS) return DB_ERROR;
    const size_t count = std::min(recs.size(), kMaxBatchRows - batch_.n_rows());
    if (!batch_.append(recs.first(count), read_ahead)) return DB_ERROR;
    n_read_ += count;
    recs = recs.subspan(count);
  }
  return DB_SUCCESS;
}

dberr_t ThreadCtx::send_batch() {
  if (batch_.n_rows() == 0) return DB_SUCCESS;
  // A true result from the callback means failure and ends the read; the batch then keeps its
  // rows.
  if (fn_(batch_.handle(), id_, argument_)) return DB_ERROR;
  batch_.clear();
  return DB_SUCCESS;
}

}  // namespace velmora::storage
