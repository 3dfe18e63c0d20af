/*
 * Turns each batch of a parallel read into a DataBlock and sends it to the engine. The storage
 * layer calls the callback on its reader threads; it fills one column per requested output,
 * applies the sink's transform if there is one, and passes the block to the sink's channel.
 * Returning true stops the read, and no exception gets out to the storage layer.
 */
#include "parallel_load.h"

#include "base/panic_location.h"
#include "cshim/cursor.h"
#include "utils.h"

namespace velmora {
namespace {

static_assert(kMaxBatchRows <= kMaxScanBlockRows, "a batch becomes one block");

Result<DataBlock> load_block(uintptr_t batch, const ParallelLoadCbContext& context) try {
  std::vector<Column> columns;
  columns.reserve(context.out_cols.size());
  for (const auto& [position, type] : context.out_cols) {
    MutableColumn builder(type);
    fill_column(builder, batch, position);
    columns.push_back(std::move(builder).into_column());
  }
  DataBlock block = DataBlock::from_columns(std::move(columns));
  return context.sink.transform ? context.sink.transform(std::move(block)) : std::move(block);
} catch (...) {
  return fail(Error::panic(downcast_err(std::current_exception())));
}

}  // namespace

bool parallel_load_cb(uintptr_t ctx, size_t /*thread_id*/, void* argument) noexcept try {
  const auto& context = *static_cast<const ParallelLoadCbContext*>(argument);
  const Sender<TaskOutput>& sender = context.sink.sender;
  Result<DataBlock> block = load_block(ctx, context);
  if (!block) {
    sender.blocking_send(std::move(block).error());
    return true;
  }
  // An empty block is dropped, but the channel is still checked, so that a read whose batches all
  // turn out empty can end once the receiver is gone.
  return block->num_rows() == 0 ? sender.is_closed() : !sender.blocking_send(DataItem{.block = *std::move(block)});
} catch (...) {
  return true;  // not even the error could be sent; the read fails and reports itself
}

}  // namespace velmora
