// substr and substring.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

/// The UTF-8 characters of its first operand from a start, which counts from 1, for a length or, without a third
/// operand, to the end. Positions before the text count towards the length, and a negative length takes nothing.
class SubString final : public ScalarKind<SubString, ParentNode> {
 public:
  static constexpr std::string_view type_name = "SubString";
  static constexpr auto fields() { return std::tuple{field("input", &SubString::input_)}; }

  using ScalarKind::ScalarKind;

  static Expr try_new(ExprList children, ColumnType typ, const std::string& collation);

  ColumnType typ() const override { return ColumnType::BINARY; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;

 private:
  class Window;

  bool has_length() const { return input_.size() > 2; }
  Result<std::optional<Window>> eval_window(int32_t start, const ScalarExecState& state) const;
  Result<Column> cut_by_constants(const BinaryArray& texts, const ScalarExecState& state) const;
  Result<Column> cut_by_columns(const BinaryArray& texts, const ScalarExecState& state, Selection selection) const;
};

void register_substring();

}  // namespace velmora
