// Projection: keeps the rows of its child that a filter accepts, and computes new columns from them.
#pragma once

#include "plan/frame/filter_project.h"
#include "task/plan_node.h"

namespace velmora {

class Projection final : public json::WithFields<Projection, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Projection";
  static constexpr auto fields() {
    return std::tuple{field("quals", &Projection::quals_), field("targetlist", &Projection::targetlist_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  Quals quals_;
  TargetList targetlist_;
};

}  // namespace velmora
