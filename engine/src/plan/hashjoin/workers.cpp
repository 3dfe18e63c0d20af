#include "plan/hashjoin/workers.h"

#include "plan/hashjoin/hybrid_hash_join.h"

namespace velmora {

Async<Status> HJBuilderWorker::execute(PlanExecuteContext& ctx) const {
  co_return co_await hybrid_hashjoin->build(worker, ctx.take_input(), *collations, ctx);
}

Async<Status> HJProbeWorker::execute(PlanExecuteContext& ctx) const {
  // Taken out of the node, which lives until all probers have ended: a failure must release the others before that.
  ProbeBarrier handle = std::move(*barrier);
  HJProbeMethods methods(*state, hybrid_hashjoin->outer(), hybrid_hashjoin->inner(), ctx);
  co_return co_await hybrid_hashjoin->probe(worker, ctx.take_input(), methods, std::move(handle));
}

}  // namespace velmora
