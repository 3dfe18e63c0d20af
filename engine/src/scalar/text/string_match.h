// LIKE and NOT LIKE against a pattern that is fixed when the node is built.
#pragma once

#include <optional>
#include <string>

#include "scalar/scalar.h"
#include "typ/like_pattern.h"

namespace velmora {

/// The value begins with, ends with, contains or equals the node's text, all of whose bytes are literal; or the text is
/// a pattern under the node's collation.
enum class MatchType : uint8_t { MatchLeft, MatchRight, MatchAny, MatchFull, MatchNormal };

inline std::span<const std::string_view> enum_names(MatchType) {
  static constexpr std::string_view kNames[] = {"MatchLeft", "MatchRight", "MatchAny", "MatchFull", "MatchNormal"};
  return kNames;
}

class SimpleTextMatch final : public ScalarKind<SimpleTextMatch, ParentNode> {
 public:
  static constexpr std::string_view type_name = "SimpleTextMatch";
  static constexpr auto fields() {
    return std::tuple{field("input", &SimpleTextMatch::input_), field("match_text", &SimpleTextMatch::match_text_),
                      field("match_type", &SimpleTextMatch::match_type_),
                      field("collation", &SimpleTextMatch::collation_), field("not", &SimpleTextMatch::not_)};
  }

  SimpleTextMatch() = default;
  SimpleTextMatch(Expr input, MatchType match_type, std::string_view match_text, std::string collation, bool negated);

  /// From a value and a pattern. Null unless the pattern is a Constant that holds a text.
  static Expr try_new(const ExprList& children, ColumnType typ, const std::string& collation, bool negated);

  Status after_read();

  ColumnType typ() const override { return ColumnType::BOOL; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override;

 private:
  void prepare_pattern();
  Result<const LikePattern*> pattern() const;

  std::vector<uint8_t> match_text_;
  MatchType match_type_ = MatchType::MatchFull;
  std::string collation_;
  bool not_ = false;
  std::optional<LikePattern> pattern_;  // Absent for an unknown collation, which is reported only on evaluation.
};

void register_text_match();

}  // namespace velmora
