// The searched CASE: the result of the first branch whose condition is TRUE, else the ELSE operand, else NULL.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

/// The operands are condition, result, condition, result and so on; an odd one at the end is ELSE. Each is asked only
/// for the rows that reach it, and no branch is evaluated once every row is taken.
class CaseWhenExpr final : public ScalarKind<CaseWhenExpr, ParentNode> {
 public:
  static constexpr std::string_view type_name = "CaseWhenExpr";
  static constexpr auto fields() {
    return std::tuple{field("input", &CaseWhenExpr::input_), field("ty", &CaseWhenExpr::ty_)};
  }

  ColumnType typ() const override { return ty_; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;

 private:
  bool has_else() const { return input_.size() % 2 != 0; }

  ColumnType ty_ = ColumnType::BOOL;
};

}  // namespace velmora
