// COALESCE: the first operand that is not NULL.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

/// An operand is asked only for the rows that are still NULL, and none is evaluated once there are no such rows.
class ScalarCoalesce final : public ScalarKind<ScalarCoalesce, ParentNode> {
 public:
  static constexpr std::string_view type_name = "ScalarCoalesce";
  static constexpr auto fields() { return std::tuple{field("input", &ScalarCoalesce::input_)}; }

  /// That of the first operand; panics if there is none.
  ColumnType typ() const override;
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;
};

}  // namespace velmora
