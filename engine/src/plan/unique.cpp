/*
 * Feeds the child's blocks into a table of distinct keys, then filters, projects and sends the
 * blocks of that table. An input that fails midway therefore yields no rows at all.
 */
#include "plan/unique.h"

#include "plan/aggregate/hash_deduplication.h"
#include "task/context.h"

namespace velmora {

Async<Status> Unique::execute(PlanExecuteContext& ctx) const {
  const BlockStream input = co_await ctx.start_child(0);
  Deduplication keys({unique_clauses_, collations_}, /*strict_nans=*/unique_clauses_.size(), ndistinct_);
  while (const auto block = CO_TRY(co_await input.next())) CO_TRY(keys.put(*block));

  const ScalarParams params = scalar_params(ctx.params);
  for (DataBlock& block : std::move(keys).values()) {
    CO_TRY(co_await ctx.send(CO_TRY(filter_and_project(std::move(block), quals_, targetlist_, params))));
  }
  co_return {};
}

}  // namespace velmora
