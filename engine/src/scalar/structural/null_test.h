// IS NULL and IS NOT NULL.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

class ScalarNullTest final : public ScalarKind<ScalarNullTest, ParentNode> {
 public:
  static constexpr std::string_view type_name = "ScalarNullTest";
  static constexpr auto fields() {
    return std::tuple{field("test_isnull", &ScalarNullTest::test_isnull_), field("input", &ScalarNullTest::input_)};
  }

  ColumnType typ() const override { return ColumnType::BOOL; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;

 private:
  // True for IS NULL, false for IS NOT NULL. A NULL operand gives TRUE under the first and FALSE
  // under the second; any other value gives the reverse.
  bool test_isnull_ = true;
};

}  // namespace velmora
