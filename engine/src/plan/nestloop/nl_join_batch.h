// What a nested loop in batch mode hands to its inner plan: a block of outer rows, and how to join them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "column/datablock.h"
#include "scalar/param_val.h"
#include "task/params.h"

namespace velmora {

/// The description of a nested-loop join.
struct NLJoinInfo {
  /// By parameter id, the expression that computes the parameter from an outer row.
  std::map<uint32_t, Expr> nest_params;
};

/// The values that the nest parameters take for the rows of one outer block.
class NestParamValues {
 public:
  /// An expression that fails, or gives another type than it declares, is a panic.
  NestParamValues(const NLJoinInfo& info, const DataBlock& outer, const TaskParams& params);

  bool empty() const { return columns_.empty(); }

  /// Sets each nest parameter to its value for one outer row, lengthening the list as needed.
  void bind_row(size_t row, ParamList& params) const;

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
