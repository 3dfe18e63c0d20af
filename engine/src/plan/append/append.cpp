/*
 * Runs child plans side by side, in one of two ways. execute collects their items in a channel of
 * its own and projects the data before passing it on, while execute_batch hands out outer rows of
 * a join and lets the children write to the output themselves. Both consult the pruning state
 * first, through choose_children, which execute_batch reaches row by row in choose_rows.
 */
#include "plan/append/append.h"

#include "plan/frame/relay.h"
#include "plan/nestloop/nl_join_batch.h"
#include "task/context.h"

namespace velmora {

bool Append::can_execute_batch(const Task& task) const {
  return std::ranges::all_of(task.children, [](const auto& child) { return child->plan->can_execute_batch(*child); });
}

Async<Status> Append::execute(PlanExecuteContext& ctx) const {
  auto [merged, input] = make_channel<TaskOutput>(2 * ctx.children.size());
  const std::vector<bool> chosen = CO_TRY(choose_children(ctx.children.size(), scalar_params(ctx.params)));
  for (size_t child = 0; child < chosen.size(); ++child) {
    if (chosen[child]) co_await ctx.exec_child(child, {.params = ctx.params, .output = merged});
  }
  // The children hold their own senders. Unless this one is dropped as well, the channel never
  // closes and the loop below waits forever.
  merged.reset();

  while (std::optional<TaskOutput> item = co_await input.recv()) {
    if (auto* data = std::get_if<DataItem>(&*item)) {
      CO_TRY(co_await relay(std::move(*data), tlist_, ScalarParams{}, ctx.output));
    } else {
      std::ignore = co_await ctx.output.forward(*std::move(item));
    }
  }
  co_return {};
}

Async<Status> Append::execute_batch(std::shared_ptr<const NLJoinBatch> batch, PlanExecuteContext& ctx) const {
  const std::vector<Bitmap> rows = prune_state_ ? CO_TRY(choose_rows(*batch, ctx)) : std::vector<Bitmap>();
  for (size_t child = 0; child < ctx.children.size(); ++child) {
    TaskArg arg{.params = ctx.params, .output = ctx.output.channel(), .nl_batch = batch};
    // Without a pruning state `rows` is empty, so the state has to be tested before indexing. A
    // child that no row selects is not started.
    if (prune_state_ && rows[child].set_bits() == 0) continue;
    if (prune_state_ && rows[child].unset_bits() != 0) {
      // The batch is shared with the other children, so a child that needs only some rows gets a
      // copy: if 2 of 5 rows select it, its copy is cut to those 2.
      auto share = std::make_shared<NLJoinBatch>(*batch);
      share->outer.shrink(rows[child]);
      arg.nl_batch = std::move(share);
    }
    co_await ctx.exec_child(child, std::move(arg));
  }
  co_return {};
}

Result<std::vector<bool>> Append::choose_children(size_t children, ScalarParams params) const {
  std::vector<bool> chosen(children, !prune_state_);
  if (!prune_state_) return chosen;
  for (const uint64_t child : TRY(prune_state_->find_matching_subplans(ScalarExecState(SlotDummy{}, params)))) {
    // Subplan numbers beyond the children are ignored.
    if (child < children) chosen[child] = true;
  }
  return chosen;
}

Result<std::vector<Bitmap>> Append::choose_rows(const NLJoinBatch& batch, const PlanExecuteContext& ctx) const {
  const NestParamValues nest_values = batch.eval_nest_params(ctx.params);
  TaskParams params = ctx.params;
  std::vector<MutableBitmap> flags(ctx.children.size());
  std::vector<bool> chosen;
  for (size_t row = 0; row < batch.outer.num_rows(); ++row) {
    // Without nest parameters, every row would be pruned as the first is.
    if (row == 0 || !nest_values.empty()) {
      // The values go into a local copy of the parameters, so the context's own stay as they are.
      nest_values.bind_row(row, params.exec_params);
      chosen = TRY(choose_children(flags.size(), scalar_params(params)));
    }
    // Each child gets a flag for every row, so bit n of its bitmap stands for outer row n, as
    // shrink needs.
    for (size_t child = 0; child < flags.size(); ++child) flags[child].push(chosen[child]);
  }
  std::vector<Bitmap> rows(flags.size());
  std::ranges::transform(flags, rows.begin(), &MutableBitmap::freeze);
  return rows;
}

}  // namespace velmora
