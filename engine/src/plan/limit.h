// Limit: skips "offset" rows of its child, passes at most "limit" rows after them, and then stops reading.
#pragma once

#include "plan/frame/filter_project.h"
#include "task/plan_node.h"

namespace velmora {

class Limit final : public json::WithFields<Limit, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Limit";
  static constexpr auto fields() {
    return std::tuple{field("offset", &Limit::offset_), field("limit", &Limit::limit_),
                      field("targetlist", &Limit::targetlist_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  // Evaluated once per execution. NULL is the same as absent.
  std::optional<Expr> offset_;
  std::optional<Expr> limit_;
  TargetList targetlist_;
};

}  // namespace velmora
