#include "foreign_executor/service.h"

#include <fmt/ranges.h>

#include <bit>

#include "base/backtrace.h"
#include "base/log.h"
#include "base/panic_location.h"
#include "base/password_mask.h"
#include "task/engine_rt.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::foreign_executor::server"};
constexpr size_t kOutputCapacity = 10;
constexpr size_t kMaxFrameBytes = INT32_MAX - 64;  // what Protocol Buffers can read in one message

void log_request(std::string_view event, const ForeignPrepareRequest& request) {
  if (!log_enabled(LogLevel::Debug)) return;
  logger.debug("{}ForeignPrepareRequest {{ plan: {:?}, config: {:?}, session: {:?} }}", event,
               mask_passwords(request.plan()), mask_passwords(request.config()), mask_passwords(request.session()));
}

void log_request(std::string_view event, const ForeignExecRequest& request) {
  if (!log_enabled(LogLevel::Debug)) return;
  logger.debug("{}ForeignExecRequest {{ id: {}, params: {:?}, bound: {} }}", event, request.id(),
               mask_passwords(request.params()), request.bound());
}

/// Some readers refuse with a panic; to the caller that is one more unreadable text.
template <class T>
Result<T> read_json(std::string_view text) {
  try {
    return json::from_string<T>(text);
  } catch (...) {
    return fail(report_err(downcast_err(std::current_exception())));
  }
}

Result<ForeignResponse> to_response(const TaskOutput& item) {
  std::string frame;
  TRY(item.generic_write(frame));
  if (frame.size() > kMaxFrameBytes) return internal_error("a frame of {} bytes is too large to send", frame.size());
  return make_response(std::holds_alternative<DataItem>(item) ? kSuccessKind : kFailureKind, std::move(frame));
}

ForeignResponse unknown_task_response(uint64_t id) {
  return make_err_response(fmt::format("Cannot find prepared task({})", id));
}

/// Carries the output of one execution to its caller.
class StreamPump {
 public:
  StreamPump(const Sender<TaskCmd>& commands, const Sender<ForeignResponse>& responses)
      : commands_(commands), responses_(responses) {}

  Async<> run(Receiver<TaskOutput> output) const {
    while (const std::optional<TaskOutput> item = co_await output.recv()) {
      Result<ForeignResponse> response = to_response(*item);
      if (!response) {
        responses_.send_last(make_err_response(response.error().to_string()));
        co_return;
      }
      if (!co_await deliver(*response)) co_return;
    }
  }

 private:
  /// Waits for a slow caller without limit, except that the caller may not hold up the ending of the task.
  Async<bool> deliver(ForeignResponse& response) const {
    while (true) {
      const bool task_is_ending = commands_.is_closed();
      const SendResult result = co_await responses_.send_for(response, std::chrono::seconds(1));
      if (result != SendResult::Full) co_return result == SendResult::Sent;
      if (task_is_ending) break;
    }
    responses_.send_last(unwrap(to_response(Error::task_cancel())));
    co_return false;
  }

  const Sender<TaskCmd>& commands_;
  const Sender<ForeignResponse>& responses_;
};

}  // namespace

ForeignResponse make_err_response(std::string detail) {
  if (auto response = to_response(report_err(detail))) return *std::move(response);
  // Only the backtrace can have been unwritable.
  return unwrap(to_response(Error::internal(std::move(detail), BacktraceWrapper())));
}

Async<ForeignResponse> ForeignExecSerivce::prepare(ForeignPrepareRequest request) const {
  log_request("Receive plan: ", request);
  auto task = read_json<std::shared_ptr<const Task>>(request.plan());
  auto config = read_json<std::shared_ptr<const PlanConfig>>(request.config());
  if (!task || !config) {
    log_request("Deserialize plan failed: ", request);
    co_return make_err_response((task ? config.error() : task.error()).text());
  }
  if ((*config)->channel_size == 0) co_return make_err_response("channel_size must be at least 1");

  SessionManger& sessions = SessionManger::get_instance();
  const std::shared_ptr<Session> session = sessions.get_session(request.session());
  const uint64_t id = EngineRT::get_instance().spawn_task(*std::move(task), *std::move(config), session);
  sessions.add_task(session, id);

  static_assert(std::endian::native == std::endian::little);
  const auto bytes = std::bit_cast<std::array<char, sizeof id>>(id);
  co_return make_response(kSuccessKind, {bytes.begin(), bytes.end()});
}

Async<> ForeignExecSerivce::execute(ForeignExecRequest request, Sender<ForeignResponse> responses) const {
  log_request("Receive plan: ", request);
  Result<TaskParams> params = read_json<TaskParams>(request.params());
  if (!params) {
    log_request("Deserialize plan failed: ", request);
    responses.send_last(make_err_response(params.error().text()));
    co_return;
  }
  const Result<Sender<TaskCmd>> commands = EngineRT::get_instance().task_cmd_channel(request.id());
  if (!commands) {
    responses.send_last(unknown_task_response(request.id()));
    co_return;
  }

  log_request("Start to execute plan: ", request);
  auto [sender, output] = make_channel<TaskOutput>(kOutputCapacity);
  TaskArg arg{.bound = request.bound(), .params = *std::move(params), .output = std::move(sender)};
  if (co_await Task::exec(*commands, std::move(arg))) {
    co_await StreamPump(*commands, responses).run(std::move(output));
  } else {
    responses.send_last(unknown_task_response(request.id()));  // a Stop has overtaken this call
  }
}

Async<ForeignResponse> ForeignExecSerivce::stop(ForeignStopRequest request) const {
  logger.debug("Receive stop rpc, taskid = {}", request.id());
  const Result<std::shared_ptr<Session>> ended = co_await EngineRT::get_instance().async_task_end(request.id());
  logger.debug("Complete stop rpc, taskid = {}", request.id());
  SessionManger::get_instance().remove_task(request.id());

  if (!ended) co_return make_err_response(ended.error().to_string());
  co_return make_response(kSuccessKind, *ended ? json::to_string((*ended)->instruments()) : "");
}

Async<ForeignResponse> ForeignExecSerivce::heartbeat(ForeignHeartBeatRequest request, std::string peer) const {
  const auto ids = read_json<std::vector<uint64_t>>(request.taskids());
  if (!ids) co_return make_response(kFailureKind, ids.error().text());
  logger.debug("recv heatbeat from {}: taskids: {}", peer.empty() ? "None" : "Some(" + peer + ")", *ids);
  SessionManger::get_instance().handle_heatbeats(*ids);
  co_return make_response(kSuccessKind);
}

}  // namespace velmora
