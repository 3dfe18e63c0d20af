/*
 * Executes a hash join in two phases over one shared engine. Builder workers first consume the
 * inner child; once all have ended, the engine is prepared, and probe workers then consume the
 * outer child and send their results straight to the node's output. A failure in one step returns
 * before the next begins.
 */
#include "plan/hashjoin/hash_join.h"

#include "base/log.h"
#include "plan/frame/worker_group.h"
#include "plan/hashjoin/hybrid_hash_join.h"
#include "plan/hashjoin/join_key.h"
#include "plan/hashjoin/workers.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::hashjoin::hashjoin"};
constexpr Logger builder_logger{"engine::plan::hashjoin::builder"};

constexpr size_t kOuterChild = 0;
constexpr size_t kInnerChild = 1;

Async<Status> build_concurrent(std::shared_ptr<const HashJoinState> state, std::shared_ptr<HybridHashJoin> engine,
                               size_t count, const PlanExecuteContext& ctx) {
  WorkerGroup builders(ctx);
  // Computed once and shared by all builders.
  const auto collations =
      std::make_shared<const std::vector<const Collation*>>(key_collations(*state, state->hashclauses));
  for (size_t index = 0; index < count; ++index) {
    auto plan = std::make_shared<HJBuilderWorker>();
    plan->worker = index;
    plan->hybrid_hashjoin = engine;
    plan->state = state;
    plan->collations = collations;
    co_await builders.start(
        {.name = fmt::format("HJ build worker {}", index), .plan = std::move(plan), .instrumented = false});
  }
  const Status built = co_await builders.feed(co_await ctx.start_child(kInnerChild));
  // Only logs; the failure is returned either way.
  if (!built && ctx.session->is_canceled()) builder_logger.info("Session is marked canceled, break loop..");
  co_return built;
}

Async<Status> probe_concurrent(std::shared_ptr<const HashJoinState> state, std::shared_ptr<HybridHashJoin> engine,
                               size_t count, const PlanExecuteContext& ctx) {
  WorkerGroup probers(ctx);
  // One barrier is created for each worker, and the loop moves it into that worker's plan. The
  // index goes up only when the name is formatted, after its use as the worker number.
  for (size_t index = 0; ProbeBarrier & barrier : ProbeBarrier::create(count)) {
    auto plan = std::make_shared<HJProbeWorker>();
    plan->worker = index;
    plan->state = state;
    plan->hybrid_hashjoin = engine;
    plan->barrier = std::make_shared<ProbeBarrier>(std::move(barrier));
    co_await probers.start(
        {.name = fmt::format("HJ probe worker {}", index++), .plan = std::move(plan), .output = ctx.output.channel()});
  }
  // The outer child is started only here, after the probers, so nothing is read from it if the
  // build fails.
  co_return co_await probers.feed(co_await ctx.start_child(kOuterChild));
}

}  // namespace

Async<Status> HashJoin::execute(PlanExecuteContext& ctx) const {
  // Having child 1 implies having child 0, so one check covers both.
  checked_at(ctx.children, kInnerChild);
  if (ctx.config->hashjoin_concurrency == 0) co_return internal_error("hashjoin_concurrency must be at least 1");
  // Must come before the conversion to unsigned below, which would turn -1 into a huge bucket
  // count.
  if (num_batches_ < 0) co_return internal_error("num_batches must not be negative, but is {}", num_batches_);

  logger.debug("创建哈希表");
  const size_t workers = worker_count(ctx.config->hashjoin_concurrency);
  // Exactly one batch stays one bucket, however many workers there are. Any other number is raised
  // to at least the worker count: with 8 workers, 0 gives 8 and 20 stays 20.
  const uint64_t bucket_count = num_batches_ == 1 ? 1 : std::max<uint64_t>(num_batches_, workers);
  const auto engine = std::make_shared<HybridHashJoin>(state_, bucket_count, workers);
  CO_TRY(co_await build_concurrent(state_, engine, workers, ctx));
  CO_TRY(co_await engine->prepare_probe_once(*ctx.session));

  logger.debug("探测哈希表哈希表");
  co_return co_await probe_concurrent(state_, engine, workers, ctx);
}

}  // namespace velmora
