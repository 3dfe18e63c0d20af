// Every comparison, arithmetic operator and cast over fixed-width types, written the plain way: exact 128-bit integers,
// long doubles and the standard library's calendar.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "typ/value.h"

namespace velmora::test {

struct OperatorModel {
  /// The text of the result, error or panic for operands that are not NULL. Nothing where any value will do.
  using Outcome = std::optional<std::string>;

  std::string tag;
  std::string signature;
  std::vector<ColumnType> operands;
  ColumnType result;
  /// A unary operator ignores its second argument.
  std::function<Outcome(const Value&, const Value&)> compute;
  /// Whether a zero as the right operand gives NULL in block mode, whatever `compute` says.
  bool divides = false;
};

std::vector<OperatorModel> operator_models();

/// Ordinary and extreme values of a type.
std::vector<Value> samples_of(ColumnType type);

}  // namespace velmora::test
