/*
 * Puts a plan's output into its channel, counting the rows of data blocks if there is a recorder,
 * and turns a refused send into an error.
 */
#include "task/instrumented_sender.h"

namespace velmora {
namespace {

Status closed() { return internal_error("channel closed"); }

}  // namespace

Async<Status> InstrumentedSender::instrumented_send_extra(DataBlock block, uint64_t value) const {
  // Must precede the move of the block; rows therefore count even if the send then fails.
  if (recorder_) recorder_->trace_send(block.num_rows());
  return forward(DataItem{value, std::move(block)});
}

Async<Status> InstrumentedSender::forward(TaskOutput item) const {
  if (!co_await channel_.send(std::move(item))) co_return closed();
  co_return {};
}

Status InstrumentedSender::check_open() const { return channel_.is_closed() ? closed() : Status{}; }

Async<Status> InstrumentedSender::wanted() const {
  if (!co_await channel_.wanted()) co_return closed();
  co_return {};
}

}  // namespace velmora
