// HashJoin plans as JSON text:
//
//   hash_join(outer, inner, {.outer_keys = {col(1)}, .inner_keys = {col(1)}, .outer_types = ..., .inner_types = ...})
#pragma once

#include "plan/join/join_type.h"
#include "support/plans.h"

namespace velmora::test {

/// The types default to those of `series`.
struct HashJoinPlan {
  JoinType type = INNER_JOIN;
  // Both defaults name attribute 1, but through OuterVar here and InnerVar below, so they are
  // columns of different inputs.
  JsonList outer_keys = {outer_col(1)};
  JsonList inner_keys = {col(1)};
  std::vector<std::optional<std::string>> collations;
  // This and the next two are pasted in unquoted: "null" is the JSON null, and anything else must
  // be JSON text.
  std::string join_clauses = "null";
  std::string other_clauses = "null";
  std::string target_list = "null";
  std::vector<ColumnType> outer_types = {ColumnType::INT4};
  std::vector<ColumnType> inner_types = {ColumnType::INT4};
  // Not derived from the target list or the input types, so a test states what its join returns.
  std::vector<ColumnType> result_types;
  int32_t num_batches = 1;
};

inline std::string hash_join(const std::string& outer, const std::string& inner, const HashJoinPlan& join = {}) {
  // The inner keys become the hash clauses and the outer keys the probe clauses.
  const std::string state = fmt::format(
      R"({{"jointype":{},"hashclauses":{},"probeclauses":{},"collations":{},"join_clauses":{},"other_clauses":{},)"
      R"("target_list":{},"outerattrs":{},"innerattrs":{},"resultattrs":{}}})",
      join.type, json_array(join.inner_keys), json_array(join.outer_keys), json::to_string(join.collations),
      join.join_clauses, join.other_clauses, join.target_list, json::to_string(join.outer_types),
      json::to_string(join.inner_types), json::to_string(join.result_types));
  // The result types are declared twice, inside the state and on the task, both from the same
  // field. The bucket count is fixed; only the number of batches can be chosen.
  return task(
      fmt::format(R"({{"type":"HashJoin","state":{},"num_buckets":1024,"num_batches":{}}})", state, join.num_batches),
      {outer, inner}, join.result_types);
}

}  // namespace velmora::test
