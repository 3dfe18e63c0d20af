// Starting the outer and the inner side of a nested loop, in either mode.
#pragma once

#include "base/log.h"
#include "task/context.h"

namespace velmora {

inline constexpr size_t kOuterChild = 0;
inline constexpr size_t kInnerChild = 1;

/// Whether the consumer wants only some rows, so that the sides should not run ahead of the join.
inline bool is_bounded(const PlanExecuteContext& ctx) { return ctx.bound.value_or(UINT64_MAX) != UINT64_MAX; }

/// Starts one execution of a side. `arg.output` is filled in here.
inline Async<BlockStream> start_side(const Sender<TaskCmd>& side, TaskArg arg, const PlanExecuteContext& ctx) {
  auto [sender, receiver] = is_bounded(ctx) ? make_channel<TaskOutput>(1) : ctx.make_output_channel();
  arg.output = std::move(sender);
  unwrap(co_await Task::exec(side, std::move(arg)));
  co_return BlockStream(std::move(receiver), ctx.session);
}

/// The next outer block that has rows, or nothing at the end.
inline Async<Result<std::optional<DataBlock>>> fetch_outer(const BlockStream& outer, const Logger& logger) {
  while (std::optional<DataBlock> block = CO_TRY(co_await outer.next())) {
    if (log_enabled(LogLevel::Debug)) logger.debug("fetch data from outer: {}", block->debug_string());
    if (block->num_rows() != 0) co_return block;
  }
  co_return std::nullopt;
}

}  // namespace velmora
