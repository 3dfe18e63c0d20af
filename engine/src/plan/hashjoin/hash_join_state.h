// The description of a hash join, as the plan carries it.
#pragma once

#include <string>
#include <vector>

#include "plan/frame/filter_project.h"
#include "plan/join/join_type.h"

namespace velmora {

struct HashJoinState {
  static constexpr std::string_view type_name = "HashJoinState";
  static constexpr auto fields() {
    using State = HashJoinState;
    return std::tuple{field("jointype", &State::jointype),         field("hashclauses", &State::hashclauses),
                      field("probeclauses", &State::probeclauses), field("collations", &State::collations),
                      field("join_clauses", &State::join_clauses), field("other_clauses", &State::other_clauses),
                      field("target_list", &State::target_list),   field("outerattrs", &State::outerattrs),
                      field("innerattrs", &State::innerattrs),     field("resultattrs", &State::resultattrs)};
  }

  /// Keys match by their bytes, so each hash clause must give the type of the probe clause at its position.
  Status after_read() const;

  JoinType jointype = INNER_JOIN;
  ExprList hashclauses;                                // The key of an inner row.
  ExprList probeclauses;                               // The key of an outer row.
  std::vector<std::optional<std::string>> collations;  // By key part. A missing or unknown name means plain bytes.
  Quals join_clauses;                                  // Whether two rows with equal keys match.
  Quals other_clauses;                                 // Filters the result, unmatched rows included.
  TargetList target_list;
  std::vector<ColumnType> outerattrs;
  std::vector<ColumnType> innerattrs;
  std::vector<ColumnType> resultattrs;
};

}  // namespace velmora
