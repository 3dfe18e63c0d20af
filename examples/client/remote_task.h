// The life of a plan fragment on a storage node, as a compute node drives it: Prepare once, Execute any number of
// times, a Heartbeat now and then, and Stop. Every failure throws std::runtime_error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foreign_executor.grpc.pb.h"

namespace example {

class RemoteTask {
 public:
  /// Prepares the fragment on the node at "host:port". `plan` and `config` are JSON.
  RemoteTask(const std::string& address, const std::string& plan, const std::string& config);
  RemoteTask(const RemoteTask&) = delete;
  /// Stops the task, which frees its cursors, snapshots and locks, and stops the tasks that it started on peers.
  ~RemoteTask();

  /// Runs the task once and hands over each data frame. If this throws, the frames so far are not the whole result.
  void execute(const std::string& params, const std::function<void(std::string_view frame)>& consume);

 private:
  void send_heartbeats(const std::stop_token& stop);

  std::unique_ptr<ForeignExecutor::ForeignExecutor::Stub> node_;
  uint64_t id_ = 0;
  std::jthread heartbeats_;
};

}  // namespace example
