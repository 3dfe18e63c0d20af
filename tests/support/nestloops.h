// Nestloop plans as JSON text:  nestloop(outer, inner, {.type = SEMI_JOIN, .nest_params = {{0, outer_col(1)}}})
#pragma once

#include <map>

#include "plan/join/join_type.h"
#include "support/plans.h"

namespace velmora::test {

struct NestloopOptions {
  JoinType type = INNER_JOIN;
  // The clause and list fields hold JSON text that is pasted in as it stands, so an unset one
  // becomes a JSON null.
  std::string join_clauses = "null";
  std::string other_clauses = "null";
  std::string target_list = "null";
  std::map<uint32_t, std::string> nest_params;
  bool batch_mode = false;
  uint64_t semianti_batch_size = 64;
  uint64_t parallelism = 1;
};

inline std::string nestloop(const std::string& outer, const std::string& inner, const NestloopOptions& options = {}) {
  JsonList nest_params;
  // Each entry becomes one member of a JSON object, with the id as a quoted key: id 0 gives
  // "0":<expression>. The map keeps ids unique and in ascending order.
  for (const auto& [id, value] : options.nest_params) nest_params.push_back(fmt::format(R"("{}":{})", id, value));
  // The outer task must stay the first child. Without parameters, nest_params comes out as {}.
  return task(
      fmt::format(R"({{"type":"Nestloop","jointype":{},"join_clauses":{},"other_clauses":{},"target_list":{},)"
                  R"("nest_params":{{{}}},"batch_mode":{},"semianti_batch_size":{},"parallelism":{}}})",
                  options.type, options.join_clauses, options.other_clauses, options.target_list,
                  fmt::join(nest_params, ","), options.batch_mode, options.semianti_batch_size, options.parallelism),
      {outer, inner});
}

}  // namespace velmora::test
