// RemoteScan: the result of one SQL query on another MySQL server, read inside the snapshot of a session there.
//
// The server must accept "set enable_sliced_cursors = true" and "start transaction read only from session N".
#pragma once

#include <string>
#include <vector>

#include "plan/frame/filter_project.h"
#include "task/plan_node.h"

namespace velmora {

class RemoteScan final : public json::WithFields<RemoteScan, PlanNode> {
 public:
  static constexpr std::string_view type_name = "RemoteScan";
  static constexpr auto fields() {
    return std::tuple{field("database_url", &RemoteScan::database_url_),
                      field("query", &RemoteScan::query_),
                      field("query_params", &RemoteScan::query_params_),
                      field("result_type", &RemoteScan::result_type_),
                      field("quals", &RemoteScan::quals_),
                      field("targetlist", &RemoteScan::targetlist_),
                      field("snapshot", &RemoteScan::snapshot_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  class Execution;
  struct Link;

  std::string database_url_;  // see database_url.h
  std::string query_;
  ExprList query_params_;  // one per placeholder, in their order
  std::vector<ColumnType> result_type_;
  Quals quals_;  // this and the target list see no parameters
  TargetList targetlist_;
  uint32_t snapshot_ = 0;  // the id of the session there
};

}  // namespace velmora
