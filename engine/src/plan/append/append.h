// Append: the outputs of all child tasks as one stream, in the order of their arrival. With a pruning state, only the
// children that can produce rows for the execution's parameters are started.
//
// A child's failure is passed on like any other item, so data may follow it.
#pragma once

#include <optional>
#include <vector>

#include "plan/frame/filter_project.h"
#include "plan/prune/model.h"
#include "task/plan_node.h"

namespace velmora {

class Append final : public json::WithFields<Append, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Append";
  static constexpr auto fields() {
    return std::tuple{field("tlist", &Append::tlist_), field("prune_state", &Append::prune_state_)};
  }

  bool can_execute_batch(const Task& task) const override;
  Async<Status> execute(PlanExecuteContext& ctx) const override;

  /// Gives each child the outer rows for which pruning selects it, and does not wait: the children write straight into
  /// the output, without "tlist". Each joins by itself, which is right for an inner join only.
  Async<Status> execute_batch(std::shared_ptr<const NLJoinBatch> batch, PlanExecuteContext& ctx) const override;

 private:
  /// One flag per child.
  Result<std::vector<bool>> choose_children(size_t children, ScalarParams params) const;
  /// Per child, one flag per outer row.
  Result<std::vector<Bitmap>> choose_rows(const NLJoinBatch& batch, const PlanExecuteContext& ctx) const;

  TargetList tlist_;  // sees no parameters
  std::optional<GlobalPartitionPruneState> prune_state_;
};

}  // namespace velmora
