// One aggregate call of a query. To the aggregation it describes what to compute; in the expressions over the groups it
// is a leaf that reads the finished result.
#pragma once

#include <string>

#include "scalar/scalar.h"

namespace velmora {

/// The stage of an aggregation that is split between nodes, or Simple for one that is not.
enum class AggSplitKind : uint8_t { Initial, Final, Simple };
std::span<const std::string_view> enum_names(AggSplitKind);

struct ScalarAggref final : ScalarKind<ScalarAggref> {
  static constexpr std::string_view type_name = "ScalarAggref";
  static constexpr auto fields() {
    return std::tuple{field("signature", &ScalarAggref::signature),
                      field("aggno", &ScalarAggref::aggno),
                      field("split", &ScalarAggref::split),
                      field("typ", &ScalarAggref::result_type),
                      field("location", &ScalarAggref::location).not_compared(),
                      field("distinct", &ScalarAggref::distinct),
                      field("distinct_rows", &ScalarAggref::distinct_rows).not_compared(),
                      field("input_collation", &ScalarAggref::input_collation),
                      field("children", &ScalarAggref::arguments)};
  }

  ColumnType typ() const override { return result_type; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override;

  /// Such as "sum(int4)".
  std::string signature;
  /// The place of the result among the state's aggregate results.
  uint64_t aggno = 0;
  AggSplitKind split = AggSplitKind::Simple;
  ColumnType result_type = ColumnType::BOOL;
  int32_t location = 0;
  bool distinct = false;
  uint64_t distinct_rows = 0;
  std::vector<std::optional<std::string>> input_collation;
  /// Evaluated by the aggregation over its input, so they are not this node's `children()`.
  ExprList arguments;
};

}  // namespace velmora
