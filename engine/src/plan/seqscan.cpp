/*
 * Scans a host table through a cursor that can outlive one execution: execute() takes over the
 * cursor left by the previous run or opens one, and streams its rows through the quals and the
 * target list.
 */
#include "plan/seqscan.h"

#include "plan/storage/streaming_scan.h"
#include "task/context.h"

namespace velmora {
namespace {

struct SeqScanReusableState final : PlanResuableState {
  std::unique_ptr<SeqScanCursor> cursor;
};

}  // namespace

Async<Status> SeqScan::execute(PlanExecuteContext& ctx) const {
  auto& state = ctx.reusable_state<SeqScanReusableState>();
  // Moved out of the state, so a failed scan destroys the cursor and the next execution opens a
  // new one.
  std::unique_ptr<SeqScanCursor> cursor = std::move(state.cursor);
  if (!cursor) cursor = CO_TRY(co_await open_cursor(ctx));

  const auto read = [&](ScanSink sink) { return cursor->read_stream(parallelism_, std::move(sink)); };
  CO_TRY(co_await run_streaming_scan(ctx, quals_, targetlist_, read));
  state.cursor = std::move(cursor);
  co_return {};
}

Async<Result<std::unique_ptr<SeqScanCursor>>> SeqScan::open_cursor(PlanExecuteContext& ctx) const {
  check(SEQSCAN_CURSOR_OPEN != nullptr, "no storage is attached");
  auto cursor = CO_TRY(co_await SEQSCAN_CURSOR_OPEN(ctx.session, schema_, table_, snapshot_donor_));
  CO_TRY(cursor->set_output_cols(read_fields_));
  co_return cursor;
}

}  // namespace velmora
