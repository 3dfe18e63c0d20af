// Nestloop: joins each row of the first child task with the rows that the second produces for it, given that row's
// values of the nest parameters.
//
// In normal mode the inner task runs once per outer row, and the result keeps the outer order. In batch mode it runs
// once per outer block and does the joining itself.
#pragma once

#include "json/map_codec.h"
#include "plan/nestloop/nl_join_batch.h"
#include "task/plan_node.h"

namespace velmora {

class Nestloop final : public json::WithFields<Nestloop, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Nestloop";
  static constexpr auto fields() {
    return std::tuple{field("jointype", &Nestloop::jointype_),
                      field("join_clauses", &Nestloop::join_clauses_),
                      field("other_clauses", &Nestloop::other_clauses_),
                      field("target_list", &Nestloop::target_list_),
                      field("nest_params", &Nestloop::nest_params_),
                      field("batch_mode", &Nestloop::batch_mode_),
                      field("semianti_batch_size", &Nestloop::semianti_batch_size_),
                      field("parallelism", &Nestloop::parallelism_)};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override;
  Async<Status> stop(const PlanConfig& config, Session& session, ReusableStateSlot& state) const override;

 private:
  bool runs_in_batches(const Task& inner) const;
  std::shared_ptr<const NLJoinInfo> create_nlinfo() const;

  JoinType jointype_ = INNER_JOIN;
  Quals join_clauses_;
  Quals other_clauses_;
  TargetList target_list_;
  std::optional<NestParams> nest_params_;
  bool batch_mode_ = false;  // a wish, which the inner plan may not be able to meet
  uint64_t semianti_batch_size_ = 0;
  uint64_t parallelism_ = 0;  // the number of inner tasks in batch mode
};

}  // namespace velmora
