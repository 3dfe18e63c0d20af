#include "remote_task.h"

#include <fmt/core.h>
#include <grpcpp/create_channel.h>

#include <condition_variable>
#include <cstring>
#include <random>

#include "frame.h"

namespace example {
namespace {

namespace rpc = ForeignExecutor;

/// A node stops a task that it has not heard of for 60 seconds, even one that is executing.
constexpr std::chrono::seconds kHeartbeatPeriod{10};

std::shared_ptr<grpc::Channel> connect(const std::string& address) {
  grpc::ChannelArguments arguments;
  arguments.SetMaxReceiveMessageSize(-1);  // a block of long texts is larger than gRPC's default limit
  arguments.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  return grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), arguments);
}

/// The fragments of one query share a session, and stopping one of them cancels them all. So each query needs its own.
std::string new_session_id() {
  std::random_device random;
  return fmt::format("example-{:08x}{:08x}", random(), random());
}

/// A gRPC status is a failure of the connection; the node's own failures are responses of kind 1.
void require_ok(const grpc::Status& status) {
  if (!status.ok()) throw std::runtime_error("cannot talk to the node: " + status.error_message());
}

void require_ok(const rpc::ForeignResponse& response) {
  if (response.kind() != 0) throw std::runtime_error(decode_failure(response.body()));
}

}  // namespace

RemoteTask::RemoteTask(const std::string& address, const std::string& plan, const std::string& config)
    : node_(rpc::ForeignExecutor::NewStub(connect(address))) {
  rpc::ForeignPrepareRequest request;
  request.set_plan(plan);
  request.set_config(config);
  request.set_session(new_session_id());

  grpc::ClientContext call;
  rpc::ForeignResponse response;
  require_ok(node_->Prepare(&call, request, &response));
  require_ok(response);
  if (response.body().size() != sizeof id_) throw std::runtime_error("the node gave no task id");
  std::memcpy(&id_, response.body().data(), sizeof id_);

  heartbeats_ = std::jthread(std::bind_front(&RemoteTask::send_heartbeats, this));
}

RemoteTask::~RemoteTask() {
  rpc::ForeignStopRequest request;
  request.set_id(id_);
  grpc::ClientContext call;
  rpc::ForeignResponse response;
  node_->Stop(&call, request, &response);  // should this fail, the task expires
}

void RemoteTask::execute(const std::string& params, const std::function<void(std::string_view)>& consume) {
  rpc::ForeignExecRequest request;
  request.set_id(id_);
  request.set_params(params);
  request.set_bound(UINT64_MAX);  // all rows; the default, 0, would tell a sort that none is wanted

  grpc::ClientContext call;  // cancels the stream if an exception leaves it unfinished
  const auto stream = node_->Execute(&call, request);
  for (rpc::ForeignResponse response; stream->Read(&response);) {
    require_ok(response);
    consume(response.body());
  }
  require_ok(stream->Finish());  // only this tells a complete result from one that broke off
}

void RemoteTask::send_heartbeats(const std::stop_token& stop) {
  rpc::ForeignHeartBeatRequest request;
  request.set_taskids(fmt::format("[{}]", id_));

  std::mutex mutex;
  std::unique_lock lock(mutex);
  std::condition_variable_any timer;
  while (!timer.wait_for(lock, stop, kHeartbeatPeriod, [&] { return stop.stop_requested(); })) {
    grpc::ClientContext call;
    call.set_deadline(std::chrono::system_clock::now() + kHeartbeatPeriod);
    rpc::ForeignResponse response;
    node_->Heartbeat(&call, request, &response);
  }
}

}  // namespace example
