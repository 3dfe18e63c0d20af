/*
 * Wires the aggregation nodes into tasks and channels. The simple and final nodes run the worker
 * body in their own task, and the partial node feeds blocks to a group of workers. The partitioned
 * node puts a group of shuffles in front of the workers, so that rows reach them by key. The huge
 * node first scatters its input over buckets, and then starts a partitioned aggregation for each
 * filled bucket, which reads the bucket as its input instead of a child.
 */
#include "plan/aggregate/hashagg.h"

#include "base/log.h"
#include "plan/buckets/elastic_buckets.h"
#include "plan/frame/worker_group.h"
#include "plan/shuffle/bucketsshuffle.h"
#include "plan/shuffle/hashshuffle.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::aggregate::hashagg"};
constexpr uint64_t kMinGroupsPerWorker = 100;

size_t concurrency(const PlanExecuteContext& ctx) {
  // The child's channel has room for each worker, so without workers it would have none.
  check(ctx.config->aggregation_concurrency != 0, "mpsc bounded channel requires buffer > 0");
  return worker_count(ctx.config->aggregation_concurrency);
}

/// Starts the child with room to run ahead of all workers.
Async<BlockStream> start_shared_input(const PlanExecuteContext& ctx) {
  auto [sender, receiver] = make_channel<TaskOutput>(concurrency(ctx) * ctx.config->channel_capacity());
  co_await ctx.exec_child(0, {.params = ctx.params, .output = std::move(sender)});
  co_return BlockStream(std::move(receiver), ctx.session);
}

/// Starts one task per unit of concurrency, named by the prefix and its number, that sends to the node's output.
Async<> start_workers(WorkerGroup& group, std::string_view prefix, Plan plan, const PlanExecuteContext& ctx) {
  for (size_t i = 0; i < concurrency(ctx); ++i) {
    co_await group.start({.name = fmt::format("{} {}", prefix, i), .plan = plan, .output = ctx.output.channel()});
  }
}

Plan worker_plan(std::shared_ptr<const AggState> state) {
  auto worker = std::make_shared<HashAggWorker>();
  worker->state = std::move(state);
  return worker;
}

std::shared_ptr<const AggState> with_estimate(AggState state, uint64_t groups) {
  state.numGroups = groups;
  return std::make_shared<const AggState>(std::move(state));
}

// Both callers run this before they start any worker, so a plan that is rejected here leaves no
// tasks behind.
Result<KeyColumns> partition_keys(const AggState& state) {
  // A shuffle drops the labels that tell the rows of DISTINCT aggregates from partial states.
  if (state.aggkind == AggSplitKind::Final && state.distinct_count() != 0) {
    return internal_error("DISTINCT aggregates are not supported in a partitioned final aggregation");
  }
  check(state.group_columns && state.collations, "a partitioned aggregation needs group columns and their collations");
  return state.group_keys();
}

// Reads the bucket back block by block. A block that cannot be dispatched means that the
// aggregation no longer takes input, and becomes an error of its own.
Async<Status> feed_bucket(Bucket& bucket, WorkerGroup& aggregation, const Session& session) {
  bucket.mark_readonly();
  while (auto record = CO_TRY(bucket.read())) {
    CO_TRY(session.check_canceled());
    if (!co_await aggregation.dispatch(std::move(record->block))) co_return internal_error("channel closed");
  }
  co_return {};
}

}  // namespace

Async<Status> SimpleHashAggregation::execute(PlanExecuteContext& ctx) const {
  co_return co_await HashAggWorker::execute_body(state, co_await ctx.start_child(0), ctx);
}

Async<Status> FinalHashAggregation::execute(PlanExecuteContext& ctx) const {
  co_return co_await HashAggWorker::execute_body(state, co_await ctx.start_child(0), ctx);
}

Async<Status> PartialHashAggregation::execute(PlanExecuteContext& ctx) const {
  logger.debug("start partial aggregation worker tasks");
  WorkerGroup workers(ctx);
  // The workers share one plan and one output channel, so their results arrive there in no fixed
  // order.
  co_await start_workers(workers, "aggregation worker", worker_plan(state), ctx);
  co_return co_await workers.feed(co_await start_shared_input(ctx));
}

Async<Status> PartitionedHashAggregation::execute(PlanExecuteContext& ctx) const {
  constexpr std::string_view kTaskName = "partitioned aggregation worker";
  logger.debug("start partitioned aggregation worker tasks");
  KeyColumns keys = CO_TRY(partition_keys(*state));
  // Each worker sees only its share of the groups: 1000 groups over 4 workers give an estimate of
  // 250 each, while 200 groups would give 50 and are raised to 100.
  const uint64_t groups_each = std::max(state->numGroups / concurrency(ctx), kMinGroupsPerWorker);

  WorkerGroup workers(ctx);
  co_await start_workers(workers, kTaskName, worker_plan(with_estimate(*state, groups_each)), ctx);
  WorkerGroup shuffles(ctx);
  // The shuffles hold the workers' inputs, so the workers have to be started first.
  co_await start_workers(shuffles, kTaskName,
                         std::make_shared<HashShuffle>(std::move(keys), input_layout, workers.inputs()), ctx);

  // The workers' inputs stay open until the shuffles are known to have delivered every row.
  Status shuffled = co_await shuffles.feed(ctx.input ? ctx.take_input() : co_await start_shared_input(ctx));
  // The shuffles' status goes to the workers instead of being returned here, so that a failed
  // shuffle does not look to them like a normal end of input.
  co_return co_await workers.finish(std::move(shuffled));
}

Async<Status> HugePartitionedHashAggregation::execute(PlanExecuteContext& ctx) const {
  const std::vector<ColumnType>& layout = checked_at(ctx.task.children, 0)->resultattrs;
  KeyColumns keys = CO_TRY(partition_keys(*state));
  const auto set = std::make_shared<ElasticBuckets>(layout, nbuckets, work_mem, concurrency(ctx));
  WorkerGroup shuffles(ctx);
  co_await start_workers(shuffles, "buckets shuffle worker", std::make_shared<BucketsShuffle>(std::move(keys), set),
                         ctx);
  // Every row must be in its bucket before the first one is read, as a group is complete only
  // then.
  CO_TRY(co_await shuffles.feed(co_await start_shared_input(ctx)));

  const std::shared_ptr<BucketList> buckets = set->buckets();
  const auto plan = std::make_shared<PartitionedHashAggregation>();
  // The number of buckets may have grown beyond `nbuckets`, so the estimate divides by the final
  // one: 1000000 groups over 64 buckets give 15625. The partitioned node divides that again among
  // its workers.
  plan->state = with_estimate(*state, state->numGroups / buckets->size());
  plan->input_layout = layout;
  for (Bucket& bucket : *buckets) {
    // Group columns are required here, so a bucket without rows has no groups and owes no result.
    if (bucket.rows() == 0) continue;
    WorkerGroup aggregation(ctx);
    co_await aggregation.start(
        {.name = "Partitioned aggregation worker", .plan = plan, .output = ctx.output.channel()});
    // Finishing one bucket before the next is started keeps the groups of just one bucket in
    // memory at a time. The feeding status is passed through finish, so the task is also waited
    // for when feeding fails.
    CO_TRY(co_await aggregation.finish(co_await feed_bucket(bucket, aggregation, *ctx.session)));
  }
  co_return {};
}

}  // namespace velmora
