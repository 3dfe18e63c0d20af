// AND, OR and NOT in three-valued logic.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

enum class BoolType : uint8_t { AND, OR, NOT };
std::span<const std::string_view> enum_names(BoolType);

/// AND and OR take their operands in order. Each is asked only for the rows that the earlier ones have left undecided,
/// and none is evaluated once there are no such rows.
class ScalarBool final : public ScalarKind<ScalarBool, ParentNode> {
 public:
  static constexpr std::string_view type_name = "ScalarBool";
  static constexpr auto fields() {
    return std::tuple{field("input", &ScalarBool::input_), field("ty", &ScalarBool::ty_)};
  }

  ScalarBool() = default;
  ScalarBool(BoolType ty, ExprList input) : ScalarKind(std::move(input)), ty_(ty) {}

  BoolType ty() const { return ty_; }

  ColumnType typ() const override { return ColumnType::BOOL; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;

 private:
  Result<Column> negate(const ScalarExecState& state, Selection selection) const;
  Result<Column> combine(const ScalarExecState& state, Selection selection) const;

  BoolType ty_ = BoolType::AND;
};

}  // namespace velmora
