/*
 * Reads the inner rows of one outer row after another into a shared chunk, and joins the chunk
 * whenever it is full. Outer rows that joined are flagged for the final step.
 */
#include "plan/indexscan/batch_normal.h"

namespace velmora {
namespace {

Async<Status> join_chunk(const DataBlock& outer, BatchScan& scan, NlJoinResultTool& result, MutableBitmap& matched) {
  CandidatePairs pairs = CO_TRY(scan.take_chunk());
  const std::vector<uint32_t> joined = CO_TRY(co_await result.check_and_cache(outer, std::move(pairs)));
  for (const uint32_t row : joined) matched.set(row, true);
  co_await YieldIfBusy{};
  co_return {};
}

}  // namespace

Async<Status> execute_batch_normal_join(const NLJoinBatch& batch, BatchScan& scan, NlJoinResultTool& result) {
  // Spans the whole batch, since one outer row's inner rows may be split over several chunks.
  MutableBitmap matched(batch.outer.num_rows(), false);
  for (uint32_t row = 0; row < matched.len(); ++row) {
    CO_TRY(scan.begin_outer_row(row));
    while (CO_TRY(scan.read(kMaxScanBlockRows)) != 0) {
      if (scan.is_chunk_full()) CO_TRY(co_await join_chunk(batch.outer, scan, result, matched));
    }
  }
  // Joins the rows left in the last, partly filled chunk.
  CO_TRY(co_await join_chunk(batch.outer, scan, result, matched));
  co_return co_await result.finish_inner_scans(batch.outer, matched.freeze());
}

}  // namespace velmora
