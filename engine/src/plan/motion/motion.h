// Motion: runs a task on a peer and streams its result in.
//
// The task is prepared there at the first execution, kept alive by heartbeats, executed again at each later one, and
// stopped with this node. The peer's own errors arrive unchanged; failures to reach it are panics.
#pragma once

#include <string>

#include "plan/frame/filter_project.h"
#include "task/task.h"

namespace velmora {

class ForeignExecutorClient;
class ResponseStream;

class Motion final : public json::WithFields<Motion, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Motion";
  static constexpr auto fields() {
    return std::tuple{field("target_url", &Motion::target_url_), field("target_list", &Motion::target_list_),
                      field("task", &Motion::task_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;
  Async<Status> stop(const PlanConfig& config, Session& session, ReusableStateSlot& state) const override;

  /// The error in the body of a response of kind 1.
  static Error parse_err(std::string_view body);

 private:
  /// Gives the id of the task on the peer.
  Async<Result<uint64_t>> prepare(ForeignExecutorClient& client, PlanExecuteContext& ctx) const;
  Async<Status> receive(ResponseStream stream, const PlanExecuteContext& ctx) const;

  std::string target_url_;  // http://host:port
  TargetList target_list_;
  std::shared_ptr<const Task> task_;
};

}  // namespace velmora
