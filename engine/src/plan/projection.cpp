#include "plan/projection.h"

#include "task/context.h"

namespace velmora {

Async<Status> Projection::execute(PlanExecuteContext& ctx) const {
  // Behind a filter, nobody knows how many rows it takes to fill the bound.
  const BlockStream input = co_await ctx.start_child(0, quals_ ? std::nullopt : ctx.bound);
  const ScalarParams params = scalar_params(ctx.params);
  while (auto block = CO_TRY(co_await input.next())) {
    CO_TRY(co_await ctx.send(CO_TRY(filter_and_project(*std::move(block), quals_, targetlist_, params))));
  }
  co_return {};
}

}  // namespace velmora
