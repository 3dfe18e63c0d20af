#include "plan/indexscan/batch_semianti.h"

#include <numeric>

#include "runtime/spawn.h"

namespace velmora {
namespace {

constexpr size_t kMaxFirstQuota = 16;
constexpr size_t kQuotaGrowth = 8;

/// Finds the outer rows that have a match.
class MatchFinder {
 public:
  MatchFinder(const NLJoinBatch& batch, BatchScan& scan, const NlJoinResultTool& result)
      : outer_(batch.outer),
        scan_(scan),
        result_(result),
        read_size_(std::clamp<uint64_t>(batch.info->semianti_batch_size, 1, kMaxScanBlockRows)),
        any_row_matches_(!scan.has_quals() && !batch.info->join_clauses),
        matched_(outer_.num_rows(), false) {}

  /// Reads a few inner rows for each outer row and checks them all at once. The outer rows that this leaves open are
  /// looked up again with a larger quota, so the work stays within a constant factor of what their first match needs.
  Async<Status> find_in_rounds() {
    std::vector<uint32_t> open(outer_.num_rows());
    std::iota(open.begin(), open.end(), 0);
    size_t quota = any_row_matches_ ? 1 : std::min(read_size_, kMaxFirstQuota);
    for (; !open.empty(); quota *= kQuotaGrowth) {
      std::vector<uint32_t> cut_short;
      for (const uint32_t row : open) {
        CO_TRY(scan_.begin_outer_row(row));
        size_t left = quota;
        while (const size_t rows = CO_TRY(read_unless_matched(row, left))) {
          left -= rows;
          if (scan_.is_chunk_full()) CO_TRY(co_await check_chunk());
        }
        if (left == 0) cut_short.push_back(row);
      }
      CO_TRY(co_await check_chunk());
      std::erase_if(cut_short, [&](uint32_t row) { return matched_[row]; });
      open = std::move(cut_short);
    }
    co_return {};
  }

  /// Checks after every read, and so never looks far behind a match.
  Async<Status> find_row_by_row() {
    scan_.discard_chunk();
    for (uint32_t row = 0; row < outer_.num_rows(); ++row) {
      CO_TRY(scan_.begin_outer_row(row));
      while (CO_TRY(read_unless_matched(row, read_size_)) != 0) CO_TRY(co_await check_chunk());
    }
    co_return {};
  }

  Bitmap take_matched() { return matched_.freeze(); }

 private:
  Result<size_t> read_unless_matched(uint32_t row, size_t max_rows) {
    if (max_rows == 0 || matched_[row]) return 0;
    return scan_.read(std::min(max_rows, kMaxScanBlockRows));
  }

  Async<Status> check_chunk() {
    const std::vector<uint32_t> joined = CO_TRY(result_.check_semi_anti(outer_, CO_TRY(scan_.take_chunk())));
    for (const uint32_t row : joined) matched_.set(row, true);
    co_await YieldIfBusy{};
    co_return {};
  }

  const DataBlock& outer_;
  BatchScan& scan_;
  const NlJoinResultTool& result_;
  const size_t read_size_;
  const bool any_row_matches_;
  MutableBitmap matched_;
};

}  // namespace

Async<Status> execute_batch_anti_semi(const NLJoinBatch& batch, BatchScan& scan, NlJoinResultTool& result) {
  MatchFinder finder(batch, scan, result);
  // The rounds read ahead, so their failure may lie behind a match, where it does not count.
  const Outcome<Status> rounds = co_await catch_panic(finder.find_in_rounds());
  if (!rounds || !*rounds) CO_TRY(co_await finder.find_row_by_row());
  co_return co_await result.finish_inner_scans(batch.outer, finder.take_matched());
}

}  // namespace velmora
