/*
 * Runs one aggregation: the whole input is consumed before any result is sent. DISTINCT aggregates
 * and the others are kept in separate accumulators, and put routes each item to one or both. An
 * initial step sends partial states, with the DISTINCT rows labelled by a value; other steps send
 * finished results through HAVING and the target list.
 */
#include "plan/aggregate/distinct.h"
#include "plan/aggregate/hashagg.h"
#include "task/context.h"

namespace velmora {
namespace {

/// One execution of the worker loop.
class Aggregation {
 public:
  Aggregation(std::shared_ptr<const AggState> state, const PlanExecuteContext& ctx)
      : state_(std::move(state)), ctx_(ctx), distinct_(*state_) {
    if (state_->distinct_count() < state_->aggregates().size()) main_.emplace(*state_);
  }

  Status put(const DataItem& item) {
    const bool is_final = state_->aggkind == AggSplitKind::Final;
    // In a final step a nonzero value marks rows for the DISTINCT aggregates alone, and items with
    // 0 concern only main_. In other steps both sides see each block.
    if (is_final && item.value != 0) return distinct_.put_labelled(item);
    if (main_) TRY(main_->put(item.block));
    return is_final ? Status{} : distinct_.put(item.block);
  }

  Async<Status> send_partial_results() {
    if (main_) {
      // HAVING is not applied here, as a group may still receive rows from other partial results.
      for (AccumulatorIterator batches = main_->iter(); const std::optional<DataBlock> batch = batches.next();) {
        check(state_->targetlist.has_value(), "an initial aggregation needs a target list");
        CO_TRY(co_await ctx_.send(CO_TRY(evaluate_targets(*state_->targetlist, over_results(*batch)))));
      }
    }
    for (DataItem& item : std::move(distinct_).into_labelled_rows()) {
      CO_TRY(co_await ctx_.output.instrumented_send_extra(std::move(item.block), item.value));
    }
    co_return {};
  }

  Async<Status> send_final_results() {
    if (!distinct_.empty()) {
      // Passing main_ along lets the results of both sides come out together, so that the target
      // list can refer to either.
      co_return co_await send_data(CO_TRY(std::move(distinct_).into_results(main_ ? &*main_ : nullptr)));
    }
    for (AccumulatorIterator batches = main_->iter(); std::optional<DataBlock> batch = batches.next();) {
      CO_TRY(co_await send_data(std::move(*batch)));
    }
    co_return {};
  }

 private:
  ScalarExecState over_results(const DataBlock& results) const {
    return ScalarExecState(SlotDummy{}, scalar_params(ctx_.params), AggrefColumns{results});
  }

  Async<Status> send_data(DataBlock results) const {
    // Checked per batch, so a long result can be cancelled between sends.
    CO_TRY(ctx_.session->check_canceled());
    if (!state_->targetlist) {
      HashAggWorker node;
      node.state = state_;
      co_return internal_error("The targetlist of aggregation node is missing, node: {}", json::debug_string(node));
    }
    if (results.num_rows() == 0) co_return {};
    // The filter runs first, so that the target list is not evaluated for rejected groups. The
    // condition is evaluated over the full block before shrink changes it, and the state below is
    // built anew over what remains.
    if (state_->having) results.shrink(CO_TRY(select_rows(**state_->having, over_results(results))));
    DataBlock output = CO_TRY(evaluate_targets(*state_->targetlist, over_results(results)));
    if (output.num_rows() == 0) co_return {};
    co_return co_await ctx_.send(std::move(output));
  }

  std::shared_ptr<const AggState> state_;
  const PlanExecuteContext& ctx_;
  DistinctAggregates distinct_;
  std::optional<Accumulator> main_;  // absent if every aggregate is DISTINCT
};

}  // namespace

Async<Status> HashAggWorker::execute(PlanExecuteContext& ctx) const {
  co_return co_await execute_body(state, ctx.take_input(), ctx);
}

Async<Status> HashAggWorker::execute_body(std::shared_ptr<const AggState> state, BlockStream input,
                                          PlanExecuteContext& ctx) {
  Aggregation aggregation(state, ctx);
  while (const auto item = CO_TRY(co_await input.next_item())) CO_TRY(aggregation.put(*item));
  const bool is_initial = state->aggkind == AggSplitKind::Initial;
  // An error from the input or from put returns earlier, so no results follow a failed read.
  co_return co_await (is_initial ? aggregation.send_partial_results() : aggregation.send_final_results());
}

}  // namespace velmora
