// Joins child 0, the outer side, with child 1, the inner side, on equal keys. The node only feeds two pools of workers:
// first builders with the inner rows, then probers with the outer rows. The order of the result is not fixed.
#pragma once

#include "plan/hashjoin/hash_join_state.h"
#include "task/plan_node.h"

namespace velmora {

class HashJoin final : public json::WithFields<HashJoin, PlanNode> {
 public:
  static constexpr std::string_view type_name = "HashJoin";
  static constexpr auto fields() {
    return std::tuple{field("state", &HashJoin::state_), field("num_buckets", &HashJoin::num_buckets_),
                      field("num_batches", &HashJoin::num_batches_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  std::shared_ptr<const HashJoinState> state_;
  int32_t num_buckets_ = 0;  // Unread.
  int32_t num_batches_ = 0;  // 1 if the planner expects the inner side to fit in memory.
};

}  // namespace velmora
