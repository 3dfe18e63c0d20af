#include "plan/indexscan/index_scan.h"

#include "plan/indexscan/batch_normal.h"
#include "plan/indexscan/batch_semianti.h"
#include "plan/indexscan/range_reader.h"
#include "plan/storage/streaming_scan.h"
#include "task/context.h"

namespace velmora {
namespace {

struct IndexScanReusableState final : PlanResuableState {
  std::unique_ptr<IndexCursor> cursor;
};

// A consumer that stops at its first rows, as a semi join does, gets them after a few rows have been read, and a scan
// whose consumer has gone stops within a slice.
constexpr size_t kFirstBlockRows = 64;
constexpr size_t kSliceRows = 256;

/// The sizes of the blocks that a scan reads in its task: small at first, then four times the one before, up to the
/// largest. While they grow, the consumer may have had enough of those it has, as a semi join has at its first match,
/// so each is read only once it asks for more.
class GrowingBlocks {
 public:
  size_t rows() const { return rows_; }
  /// Whether a block of the largest size has been read.
  bool have_grown() const { return previous_ >= kMaxScanBlockRows; }
  void next() { previous_ = std::exchange(rows_, std::min(4 * rows_, kMaxScanBlockRows)); }

  /// Before reading the block; fails as a send would once the consumer has gone.
  Async<Status> wait_until_wanted(const PlanExecuteContext& ctx) const {
    if (previous_ == 0 || rows_ <= previous_) co_return ctx.output.check_open();
    co_return co_await ctx.output.wanted();
  }

 private:
  size_t rows_ = kFirstBlockRows;
  size_t previous_ = 0;  // 0 before the first block
};

/// Buffers up to `max_rows` rows of one range, fewer if it ends or the consumer has gone, and gives how many: 0 after
/// the last range.
Result<size_t> read_slices(RangeReader& reader, size_t max_rows, const PlanExecuteContext& ctx) {
  size_t rows = 0;
  size_t asked = 0;
  size_t read = 0;
  do {
    asked = std::min(kSliceRows, max_rows - rows);
    read = TRY(reader.read(asked));
    rows += read;
  } while (read == asked && rows < max_rows && !ctx.output.channel().is_closed());
  return rows;
}

/// Buffers up to `max_rows` rows of the range being read, a slice at a time, and gives whether that was all of it.
/// Stops early once the consumer has gone.
Result<bool> read_range_slices(RangeReader& reader, size_t max_rows, const PlanExecuteContext& ctx) {
  for (size_t rows = 0; rows < max_rows && !ctx.output.channel().is_closed(); rows += kSliceRows) {
    if (TRY(reader.read_range(std::min(kSliceRows, max_rows - rows)))) return true;
  }
  return false;
}

}  // namespace

Async<Status> IndexScan::execute(PlanExecuteContext& ctx) const {
  std::unique_ptr<IndexCursor> cursor = CO_TRY(co_await open_cursor(ctx));
  const Status status = co_await (parallelism_ == 0 ? read_blocks(*cursor, ctx) : read_streams(*cursor, ctx));
  // A semi join stops listening at each match, and must find the same snapshot for its next row.
  if (status || ctx.output.channel().is_closed()) close_cursor(ctx, std::move(cursor));
  co_return status;
}

Async<Status> IndexScan::execute_batch(std::shared_ptr<const NLJoinBatch> batch, PlanExecuteContext& ctx) const {
  std::unique_ptr<IndexCursor> cursor = CO_TRY(co_await open_cursor(ctx));
  BatchScan scan(*this, *cursor, *batch, ctx);
  NlJoinResultTool result(*batch->info, result_types(), ctx);
  if (batch->info->jointype > LEFT_JOIN) {
    CO_TRY(co_await execute_batch_anti_semi(*batch, scan, result));
  } else {
    CO_TRY(co_await execute_batch_normal_join(*batch, scan, result));
  }
  CO_TRY(co_await result.flush());
  close_cursor(ctx, std::move(cursor));
  co_return {};
}

std::vector<ColumnType> IndexScan::result_types() const {
  std::vector<ColumnType> types;
  if (targetlist_) {
    for (const Expr& target : *targetlist_) types.push_back(target->typ());
  } else {
    for (const auto& [name, type] : read_fields_) types.push_back(type);
  }
  return types;
}

Async<Result<std::unique_ptr<IndexCursor>>> IndexScan::open_cursor(PlanExecuteContext& ctx) const {
  if (auto& kept = ctx.reusable_state<IndexScanReusableState>().cursor) co_return std::move(kept);

  check(INDEX_CURSOR_OPEN != nullptr, "no storage is attached");
  auto cursor = CO_TRY(
      co_await INDEX_CURSOR_OPEN(ctx.session, index_.schema, index_.table, index_.name, index_only_, snapshot_donor_));
  std::vector<std::string> key_columns = cursor->idx_col_namess();
  key_columns.resize(std::min(key_columns.size(), cursor->idx_user_col_num()));
  if (key_columns != index_.columns) {
    co_return internal_error("{}' s definetion is inconsistent with storage", json::debug_string(index_));
  }
  CO_TRY(cursor->set_output_cols(read_fields_));
  co_return cursor;
}

void IndexScan::close_cursor(PlanExecuteContext& ctx, std::unique_ptr<IndexCursor> cursor) {
  ctx.reusable_state<IndexScanReusableState>().cursor = std::move(cursor);
}

Status IndexScan::eval_ranges(const PlanExecuteContext& ctx, Scope& scope, ScanRanges& ranges) const {
  if (!scankeys_) return {};
  const ScalarExecState state(SlotDummy{}, scalar_params(ctx.params));
  const auto argument = [&](const ScalarNode& node) { return eval_argument(node, state, scope); };
  return scankeys_->eval_scan_ranges(argument, scope, ranges);
}

Async<Status> IndexScan::read_blocks(IndexCursor& cursor, PlanExecuteContext& ctx) const {
  Scope scope;
  RangeReader reader(cursor, read_fields_, *ctx.session);
  CO_TRY(eval_ranges(ctx, scope, reader.restart()));
  // A filter that drops every row leaves no send to fail, so the consumer's leaving is looked for before each block.
  for (GrowingBlocks blocks;; blocks.next()) {
    CO_TRY(co_await blocks.wait_until_wanted(ctx));
    if (CO_TRY(read_slices(reader, blocks.rows(), ctx)) == 0) break;
    CO_TRY(co_await send_result(reader.take_block(), ctx));
    // A lookup is mostly over here, and its consumer need not be asked whether it wants more.
    if (reader.is_done()) break;
  }
  co_return {};
}

Async<Status> IndexScan::read_streams(IndexCursor& cursor, PlanExecuteContext& ctx) const {
  Scope scope;
  RangeReader reader(cursor, read_fields_, *ctx.session);
  ScanRanges& ranges = reader.restart();
  CO_TRY(eval_ranges(ctx, scope, ranges));
  // Starting reader threads costs far more than reading a block in the task, as a lookup does. So each range is read
  // here first, in blocks that grow as in the task's own way, each sent at once: a consumer that needs no more, as a
  // semi join at its first match, leaves before the threads start on the rest of a range that does not fit in them.
  while (const OneScanRange* range = ranges.next()) {
    set_scan_range(cursor, *range);
    bool is_whole = false;
    for (GrowingBlocks blocks; !is_whole && !blocks.have_grown(); blocks.next()) {
      CO_TRY(co_await blocks.wait_until_wanted(ctx));
      is_whole = CO_TRY(read_range_slices(reader, blocks.rows(), ctx));
      if (DataBlock rows = reader.take_block(); rows.num_rows() != 0) {
        CO_TRY(co_await send_result(std::move(rows), ctx));
      }
    }
    if (is_whole) continue;
    // The threads start only for a consumer that still asks for rows.
    CO_TRY(co_await ctx.output.wanted());
    CO_TRY(co_await run_streaming_scan(
        ctx, quals_, targetlist_, [&](ScanSink sink) { return cursor.read_stream(parallelism_, std::move(sink)); }));
  }
  co_return {};
}

Async<Status> IndexScan::send_result(DataBlock block, const PlanExecuteContext& ctx) const {
  block = CO_TRY(filter_and_project(std::move(block), quals_, targetlist_, scalar_params(ctx.params)));
  if (block.num_rows() != 0) co_return co_await ctx.send(std::move(block));
  co_await YieldIfBusy{};
  co_return {};
}

}  // namespace velmora
