// Passing on a data item that another task or node has produced, as Append and Motion do.
#pragma once

#include "plan/frame/filter_project.h"
#include "task/instrumented_sender.h"

namespace velmora {

/// Projects an ordinary block. One with a value other than 0 belongs to a partial aggregation's own protocol, has
/// another shape, and passes unchanged.
inline Async<Status> relay(DataItem item, const TargetList& targets, ScalarParams params,
                           const InstrumentedSender& output) {
  if (item.value == 0) item.block = CO_TRY(project(std::move(item.block), targets, params));
  co_return co_await output.instrumented_send_extra(std::move(item.block), item.value);
}

}  // namespace velmora
