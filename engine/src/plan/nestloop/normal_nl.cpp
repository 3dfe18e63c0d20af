/*
 * Joins row by row: for each outer row it binds the nest parameters, starts the inner child and
 * matches what comes back. One result tool serves the whole execution. It gets the pairs or probes
 * of a row first, then finish_inner_scan with the row's outcome, and a flush after the last outer
 * block.
 */
#include "plan/nestloop/normal_nl.h"

#include "plan/nestloop/result_tool.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::nestloop::normal_nl"};

/// Gives whether the outer row met an inner row. A semi or anti join leaves the rest of the stream unread.
Async<Result<bool>> join_row(uint32_t row, const DataBlock& outer, BlockStream inner, JoinType type,
                             NlJoinResultTool& result) {
  bool matched = false;
  while (std::optional<DataBlock> block = CO_TRY(co_await inner.next())) {
    if (is_semi_or_anti(type)) {
      if (CO_TRY(result.probe_semi_anti(row, outer, *block))) co_return true;
    } else {
      // Repeats the outer row for each inner one: row 3 against 4 inner rows gives {3, 3, 3, 3}.
      // Braces evaluate from left to right, so num_rows is read before the block is moved.
      CandidatePairs pairs{std::vector(block->num_rows(), row), *std::move(block)};
      // The operator does not short-circuit, so later blocks are still checked after a match.
      matched |= !CO_TRY(co_await result.check_and_cache(outer, std::move(pairs))).empty();
    }
  }
  co_return matched;
}

}  // namespace

Async<Status> normal_exec(const NLJoinInfo& info, TaskParams inner_params, const PlanExecuteContext& ctx) {
  NlJoinResultTool result(info, ctx.task.children.back()->resultattrs, ctx);
  const BlockStream outer = co_await start_side(ctx.children[kOuterChild], {.params = ctx.params}, ctx);
  while (const std::optional<DataBlock> block = CO_TRY(co_await fetch_outer(outer, logger))) {
    // Evaluated with ctx.params, since inner_params may still hold the values of an earlier row.
    const NestParamValues nest_values(info, *block, ctx.params);
    for (uint32_t row = 0; row < block->num_rows(); ++row) {
      nest_values.bind_row(row, inner_params.exec_params);
      if (log_enabled(LogLevel::Debug)) {
        logger.debug("fetch data from inner, nest_params({}): {}", row, json::debug_string(inner_params));
      }
      BlockStream inner = co_await start_side(ctx.children[kInnerChild], {.params = inner_params}, ctx);
      const bool matched = CO_TRY(co_await join_row(row, *block, std::move(inner), info.jointype, result));
      // Called for rows without a match too, since a left or anti join keeps them.
      CO_TRY(co_await result.finish_inner_scan(row, *block, matched));
    }
  }
  co_return co_await result.flush();
}

}  // namespace velmora
