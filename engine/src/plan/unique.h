// Unique: every distinct key of its child's rows once, in the order of first appearance, after the input has ended. The
// filter and the target list see the key columns, not the input's.
#pragma once

#include "plan/aggregate/keys/key_columns.h"
#include "plan/frame/filter_project.h"
#include "task/plan_node.h"

namespace velmora {

class Unique final : public json::WithFields<Unique, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Unique";
  static constexpr auto fields() {
    return std::tuple{field("unique_clauses", &Unique::unique_clauses_), field("collations", &Unique::collations_),
                      field("ndistinct", &Unique::ndistinct_), field("quals", &Unique::quals_),
                      field("targetlist", &Unique::targetlist_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  ExprList unique_clauses_;
  CollationNames collations_;
  uint64_t ndistinct_ = 0;  // an estimate
  Quals quals_;
  TargetList targetlist_;
};

}  // namespace velmora
