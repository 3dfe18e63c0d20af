// A well-typed call of every operator and function in the catalogue.
#pragma once

#include <vector>

#include "scalar/scalar.h"

namespace velmora::fuzz {

struct OperatorCall {
  std::vector<ColumnType> input;  // the call reads one column of each, in this order
  Expr expr;
};

/// Leaves out the few functions that need a constant argument.
std::vector<OperatorCall> operator_calls();

}  // namespace velmora::fuzz
