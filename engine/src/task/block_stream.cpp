/*
 * Receives a task's output items and unwraps them into blocks or errors.
 */
#include "task/block_stream.h"

namespace velmora {

Async<Result<std::optional<DataBlock>>> BlockStream::next() const {
  std::optional<DataItem> item = CO_TRY(co_await next_item());
  if (!item) co_return std::nullopt;
  co_return std::move(item->block);
}

Async<Result<std::optional<DataItem>>> BlockStream::next_item() const {
  std::optional<TaskOutput> item = co_await items_.recv();
  // Checked after the wait, so that a cancellation during it is reported as an error and not as a
  // normal end.
  CO_TRY(session_->check_canceled());
  if (!item) co_return std::nullopt;
  co_return CO_TRY(std::move(*item).into_data());
}

}  // namespace velmora
