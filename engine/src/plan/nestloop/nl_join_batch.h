// What a nested loop in batch mode hands to its inner plan: a block of outer rows, and how to join them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "plan/frame/filter_project.h"
#include "plan/join/join_type.h"

namespace velmora {

/// By parameter id, the expression that computes the parameter from an outer row.
using NestParams = std::map<uint32_t, Expr>;

/// The description of a nested-loop join. Its expressions see the statement parameters, not the nest parameters.
struct NLJoinInfo {
  JoinType jointype = INNER_JOIN;
  Quals join_clauses;   // decide whether an outer row met an inner row
  Quals other_clauses;  // filter the result
  TargetList target_list;
  NestParams nest_params;
  uint64_t semianti_batch_size = 0;  // how many inner rows a semi or anti join reads before it looks for a match
};

/// Lengthens the list with empty entries until it has one for every nest parameter, and at least one.
void make_room_for(const NestParams& nest_params, ParamList& params);

/// The values that the nest parameters take for the rows of one outer block.
class NestParamValues {
 public:
  /// An expression that fails, or gives another type than it declares, is a panic.
  NestParamValues(const NLJoinInfo& info, const DataBlock& outer, const TaskParams& params);

  bool empty() const { return columns_.empty(); }

  // These set each nest parameter, lengthening the list as needed.

  /// To its value for one outer row.
  void bind_row(size_t row, ParamList& params) const;
  /// To a column with its values for all outer rows.
  void bind_param_columns(ParamList& params) const;
  /// To a column with its values for these outer rows.
  void bind_param_columns(const RowIndexes& rows, ParamList& params) const;

 private:
  struct Bound {
    uint32_t id;
    ColumnType type;
    Column values;
  };

  std::vector<Bound> columns_;
};

struct NLJoinBatch {
  NestParamValues eval_nest_params(const TaskParams& params) const { return {*info, outer, params}; }

  std::shared_ptr<const NLJoinInfo> info;
  DataBlock outer;
};

}  // namespace velmora
