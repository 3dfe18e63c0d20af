// btrim, ltrim and rtrim, and the cast of a blank-padded value to text.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

/// Removes from the ends of its first operand the UTF-8 characters that occur in its second.
class StringTrim final : public ScalarKind<StringTrim, ParentNode> {
 public:
  static constexpr std::string_view type_name = "StringTrim";
  static constexpr auto fields() {
    return std::tuple{field("input", &StringTrim::input_), field("doltrim", &StringTrim::doltrim_),
                      field("dortrim", &StringTrim::dortrim_)};
  }

  StringTrim() = default;
  StringTrim(ExprList input, bool doltrim, bool dortrim)
      : ScalarKind(std::move(input)), doltrim_(doltrim), dortrim_(dortrim) {}

  /// With a single child, spaces are trimmed.
  static Expr try_new(ExprList children, ColumnType typ, bool doltrim, bool dortrim);

  ColumnType typ() const override { return ColumnType::BINARY; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;

 private:
  bool doltrim_ = false;
  bool dortrim_ = false;
};

void register_string_trim();

}  // namespace velmora
