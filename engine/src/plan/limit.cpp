/*
 * Passes on the window of its child's rows that starts at the offset and ends at offset plus
 * limit. Both counts are evaluated without input rows before the child is started. The loop then
 * numbers the rows as they arrive, cuts each block to the window, projects the rest and stops once
 * the end is reached.
 */
#include "plan/limit.h"

#include "task/context.h"

namespace velmora {
namespace {

Result<uint64_t> count_of_integer(int64_t number) {
  if (number < 0) return internal_error("limit/offset must not be negative: {}", number);
  return number;
}

uint64_t count_of_float(double number) {
  // Casting 2^64 or more to uint64_t is undefined, so such numbers saturate. NaN fails both
  // comparisons and gives 0; 2.7 gives 2.
  if (number >= 0x1p64) return UINT64_MAX;
  return number > 0 ? static_cast<uint64_t>(number) : 0;
}

Result<uint64_t> evaluate_count(const std::optional<Expr>& count, const ScalarExecState& state, uint64_t if_absent) {
  const std::optional<MatValue> result = count ? TRY((*count)->eval(state)) : std::nullopt;
  if (!result) return if_absent;
  using enum ColumnType;
  switch (const Value value = result->as_value(); value.type()) {
    case INT2: return count_of_integer(value_to_native<INT2>(value));
    case INT4: return count_of_integer(value_to_native<INT4>(value));
    case INT8: return count_of_integer(value_to_native<INT8>(value));
    case FLOAT4: return count_of_float(value_to_native<FLOAT4>(value));
    case FLOAT8: return count_of_float(value_to_native<FLOAT8>(value));
    default: panic("internal error: entered unreachable code: invalid limit/offset value: {}", result->debug_string());
  }
}

}  // namespace

Async<Status> Limit::execute(PlanExecuteContext& ctx) const {
  const ScalarParams params = scalar_params(ctx.params);
  const ScalarExecState no_input(SlotDummy{}, params);
  const uint64_t offset = CO_TRY(evaluate_count(offset_, no_input, 0));
  // Capping the limit keeps the sum from wrapping: offset 10 without a limit ends at UINT64_MAX,
  // not at 9.
  const uint64_t end = offset + std::min(CO_TRY(evaluate_count(limit_, no_input, UINT64_MAX)), UINT64_MAX - offset);

  const BlockStream input = co_await ctx.start_child(0, end);
  uint64_t seen = 0;
  while (auto block = CO_TRY(co_await input.next())) {
    const uint64_t first = seen;
    seen += block->num_rows();
    if (seen > offset) {
      const uint64_t from = std::max(first, offset);
      // With offset 5 and limit 10 the end is 15, and blocks of 8 rows give slice(5, 3) and then
      // slice(0, 7).
      DataBlock window = block->slice(from - first, std::min(seen, end) - from);
      CO_TRY(co_await ctx.send(CO_TRY(project(std::move(window), targetlist_, params))));
    }
    // Leaving here keeps `first` below `end` in later rounds, so the slice length above cannot
    // wrap.
    if (seen >= end) break;
  }
  co_return {};
}

}  // namespace velmora
