// The values that the arguments of scan keys take for the outer rows of a nested loop's batch.
#pragma once

#include <unordered_map>
#include <variant>

#include "plan/indexscan/scan_ranges.h"
#include "plan/nestloop/nl_join_batch.h"

namespace velmora {

/// Evaluates an argument for the whole batch when it is first asked for. Borrows the nest values.
class BatchArguments {
 public:
  BatchArguments(const NestParamValues& nest_values, size_t outer_rows, const TaskParams& params);

  /// The bytes lie in this object or in `scope`.
  Result<KeyValue> value(const ScalarNode& argument, size_t row, Scope& scope);

 private:
  /// For an argument that fails for some row, which may be one whose other keys spare it.
  struct RowByRow {};
  /// One value for all rows, one for each, or neither.
  using Values = std::variant<std::optional<MatValue>, Column, RowByRow>;

  Values evaluate(const ScalarNode& argument);

  const NestParamValues& nest_values_;
  const size_t outer_rows_;
  TaskParams params_;
  std::unordered_map<const ScalarNode*, Values> evaluated_;
};

}  // namespace velmora
