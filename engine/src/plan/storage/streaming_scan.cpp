#include "plan/storage/streaming_scan.h"

#include <mutex>

#include "base/panic_location.h"
#include "runtime/spawn.h"
#include "task/context.h"

namespace velmora {
namespace {

constexpr size_t kQueuedBlocks = 10;

/// The node's expressions, as the reader threads run them. A panic in them is the node's own, so it is kept for the
/// node's task.
class BlockFilter {
 public:
  BlockFilter(const PlanExecuteContext& ctx, const Quals& quals, const TargetList& targetlist)
      : session_(*ctx.session), quals_(quals), targetlist_(targetlist), params_(scalar_params(ctx.params)) {}

  Result<DataBlock> operator()(DataBlock block) {
    // A filter that keeps nothing would never let the node's task see the cancel flag.
    TRY(session_.check_canceled());
    try {
      return filter_and_project(std::move(block), quals_, targetlist_, params_);
    } catch (...) {
      std::call_once(panicked_, [&, payload = std::current_exception()] { panic_ = payload; });
      return fail(Error::panic(downcast_err(std::current_exception())));
    }
  }

  /// Only once the readers are done.
  void resume_panic() const {
    if (panic_) std::rethrow_exception(panic_);
  }

 private:
  const Session& session_;
  const Quals& quals_;
  const TargetList& targetlist_;
  ScalarParams params_;
  std::once_flag panicked_;
  std::exception_ptr panic_;
};

Async<Status> forward_blocks(const BlockStream& blocks, const PlanExecuteContext& ctx) {
  while (auto block = CO_TRY(co_await blocks.next())) CO_TRY(co_await ctx.send(*std::move(block)));
  co_return {};
}

}  // namespace

Async<Status> run_streaming_scan(PlanExecuteContext& ctx, const Quals& quals, const TargetList& targetlist,
                                 StreamRead read) {
  BlockFilter filter(ctx, quals, targetlist);
  auto [sender, receiver] = make_channel<TaskOutput>(kQueuedBlocks);
  const BlockStream blocks(std::move(receiver), ctx.session);
  const JoinHandle<void> reader = spawn(read({std::move(sender), std::ref(filter)}));

  const Outcome<Status> forwarded = co_await catch_panic(forward_blocks(blocks, ctx));
  blocks.close();  // each reader thread stops at its next block
  const Outcome<void> finished = co_await catch_panic(reader.join());

  filter.resume_panic();
  if (!forwarded) std::rethrow_exception(forwarded.error());
  CO_TRY(*forwarded);
  if (!finished) co_return internal_error("the reader task panicked: {}", downcast_err(finished.error()));
  co_return {};
}

}  // namespace velmora
