#include "plan/motion/motion.h"

#include "base/log.h"
#include "base/password_mask.h"
#include "column/byte_stream.h"
#include "foreign_executor/client.h"
#include "foreign_executor/heartbeats.h"
#include "plan/frame/declared_types.h"
#include "plan/frame/relay.h"
#include "plan/motion/peer_frame.h"
#include "task/context.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::motion::motion"};

/// By then a peer that has not answered Stop would have let the task expire.
constexpr std::chrono::seconds kStopPatience{65};

/// A task on a peer, which gets heartbeats for as long as this lives.
class MotionReusableState final : public PlanResuableState {
 public:
  MotionReusableState(std::string peer, std::shared_ptr<Session> session, uint64_t id)
      : peer_(std::move(peer)), session_(std::move(session)), id_(id) {
    session_->add_remote_task(peer_, id_);
  }
  MotionReusableState(const MotionReusableState&) = delete;
  ~MotionReusableState() override { session_->remove_remote_task(peer_, id_); }

  uint64_t id() const { return id_; }

 private:
  std::string peer_;
  std::shared_ptr<Session> session_;
  uint64_t id_;
};

}  // namespace

Async<Status> Motion::execute(PlanExecuteContext& ctx) const {
  ForeignExecRequest request;
  request.set_bound(ctx.bound.value_or(UINT64_MAX));
  // An absent parameter travels as a null, and a peer reads requests of a few megabytes.
  constexpr uint64_t kMaxPeerParams = 65'536;
  if (ctx.params.exec_params.size() > kMaxPeerParams) {
    co_return internal_error("cannot send {} parameters to a peer, which reads at most {}",
                             ctx.params.exec_params.size(), kMaxPeerParams);
  }
  request.set_params(json::to_string(ctx.params));

  logger.debug("Connect to {}", mask_url_password(target_url_));
  ForeignExecutorClient client = unwrap(co_await get_connection(target_url_));
  request.set_id(CO_TRY(co_await prepare(client, ctx)));

  logger.debug("Send serialized plan to {}", target_url_);
  ResponseStream stream = unwrap(co_await client.execute(request));
  put_connection(target_url_, std::move(client));
  co_return co_await receive(std::move(stream), ctx);
}

Async<Result<uint64_t>> Motion::prepare(ForeignExecutorClient& client, PlanExecuteContext& ctx) const {
  start_heartbeats_loop();
  if (ctx.state) co_return ctx.state->as_any<MotionReusableState>().id();

  ForeignPrepareRequest request;
  request.set_plan(json::to_string(task_));
  request.set_config(json::to_string(ctx.config));
  request.set_session(ctx.session->uuid());
  if (log_enabled(LogLevel::Debug)) logger.debug("Plan serialized: {}", mask_passwords(request.plan()));

  Result<ForeignResponse> answer = co_await client.prepare(request, [&] { return ctx.session->is_canceled(); });
  if (!answer) CO_TRY(ctx.session->check_canceled());
  const ForeignResponse response = unwrap(std::move(answer));
  if (response.kind() == kFailureKind) co_return fail(parse_err(response.body()));
  check(response.body().size() == sizeof(uint64_t), "the peer gave a task id of {} bytes", response.body().size());

  const uint64_t id = unwrap(SliceSource(response.body()).read_u64());
  ctx.state = std::make_unique<MotionReusableState>(target_url_, ctx.session, id);
  co_return id;
}

// Every way out drops the stream, which cancels the call and so frees the peer's task for the next execution.
Async<Status> Motion::receive(ResponseStream stream, const PlanExecuteContext& ctx) const {
  while (true) {
    Result<Received<ForeignResponse>> next = co_await stream.next_for(std::chrono::seconds(1));
    if (ctx.session->is_canceled()) {
      logger.info("Session is marked canceled, break loop..");
      co_return fail(Error::task_cancel());
    }
    const auto [response, timed_out] = unwrap(std::move(next));
    if (timed_out) continue;
    if (!response) co_return {};
    if (response->kind() == kFailureKind) co_return co_await ctx.output.forward(parse_err(response->body()));

    TaskOutput item = CO_TRY(read_peer_frame(response->body()));
    auto* data = std::get_if<DataItem>(&item);
    if (data == nullptr) panic_unreachable();
    // Rows with a label are those of a DISTINCT aggregate, whose layout is the aggregate's own.
    if (data->value == 0)
      CO_TRY(check_declared_types(data->block, task_->resultattrs, "the output of a Motion's peer"));
    const Status sent = co_await relay(std::move(*data), target_list_, scalar_params(ctx.params), ctx.output);
    // A consumer that has left, as every Limit does, is not worth a panic: nobody would hear of it.
    if (!sent && ctx.output.channel().is_closed()) co_return sent;
    unwrap(sent);
  }
}

Async<Status> Motion::stop(const PlanConfig& config, Session& session, ReusableStateSlot& state) const {
  if (!state) co_return {};
  ForeignStopRequest request;
  request.set_id(state->as_any<MotionReusableState>().id());

  ForeignExecutorClient client = unwrap(co_await get_connection(target_url_));
  logger.debug("Send command 'STOP' to {}", target_url_);
  const auto give_up = [deadline = Clock::now() + kStopPatience] { return Clock::now() > deadline; };
  const ForeignResponse response = unwrap(co_await client.stop(request, give_up));
  put_connection(target_url_, std::move(client));

  if (response.kind() == kFailureKind) co_return fail(parse_err(response.body()));
  if (!config.instrument) co_return {};
  for (const auto& [task_id, record] : CO_TRY(json::from_string<InstrumentationMap>(response.body()))) {
    session.set_instrument(task_id, record);
  }
  co_return {};
}

Error Motion::parse_err(std::string_view body) {
  const Result<DataItem> data = unwrap(read_peer_frame(body)).into_data();
  if (data) panic_unreachable();
  return data.error();
}

}  // namespace velmora
