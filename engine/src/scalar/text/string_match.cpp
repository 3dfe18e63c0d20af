/*
 * Turns LIKE against a constant pattern into a node whose pattern is compiled once. `try_new`
 * accepts or declines a call, and under the byte-exact collation reduces simple patterns to a
 * literal and a kind. `prepare_pattern` compiles either form, in the constructor or in
 * `after_read`, and must have run before evaluation. Matching goes through `LikePattern` for each
 * kind, and NOT LIKE only inverts the outcome.
 */
#include "scalar/text/string_match.h"

#include "base/panic.h"
#include "scalar/constant.h"
#include "scalar/kernel/operands.h"
#include "scalar/kernel/wanted_rows.h"
#include "scalar/scalar_func.h"

namespace velmora {
namespace {

constexpr std::string_view kByteExactCollation = "utf8mb4_0900_bin";

/// The kind of a pattern under the byte-exact collation, and the text that goes with it.
std::pair<MatchType, std::string_view> classify(std::string_view pattern) {
  // "%abc%" becomes MatchAny with abc, and "abc%" becomes MatchLeft. A lone % is used up as the
  // open start, so it gives MatchRight with an empty text, which every value ends with.
  std::string_view text = pattern;
  const bool open_start = text.starts_with('%');
  if (open_start) text.remove_prefix(1);
  const bool open_end = text.ends_with('%');
  if (open_end) text.remove_suffix(1);
  // A wildcard or backslash left over rules out a literal, and the whole pattern is returned. For
  // a\% the stripped text is a\, so the backslash reveals that the % was escaped.
  if (text.find_first_of("%_\\") != std::string_view::npos) return {MatchType::MatchNormal, pattern};
  if (open_start) return {open_end ? MatchType::MatchAny : MatchType::MatchRight, text};
  return {open_end ? MatchType::MatchLeft : MatchType::MatchFull, text};
}

/// The pattern that says the same as a literal kind.
std::string pattern_of_literal(MatchType type, std::span<const uint8_t> literal) {
  std::string pattern = type == MatchType::MatchRight || type == MatchType::MatchAny ? "%" : "";
  // Escaping each byte keeps a % or _ in the literal from acting as a wildcard: MatchLeft with ab
  // gives \a\b%.
  for (const uint8_t byte : literal) pattern += {'\\', static_cast<char>(byte)};
  if (type == MatchType::MatchLeft || type == MatchType::MatchAny) pattern += '%';
  return pattern;
}

void add_signatures(std::initializer_list<const char*> signatures, bool negated) {
  for (const char* signature : signatures) {
    ScalarFunc::add(signature, [negated](const ExprList& children, ColumnType typ, const std::string& collation) {
      return SimpleTextMatch::try_new(children, typ, collation, negated);
    });
  }
}

}  // namespace

SimpleTextMatch::SimpleTextMatch(Expr input, MatchType match_type, std::string_view match_text, std::string collation,
                                 bool negated)
    : ScalarKind(ExprList{std::move(input)}),
      match_text_(match_text.begin(), match_text.end()),
      match_type_(match_type),
      collation_(std::move(collation)),
      not_(negated) {
  prepare_pattern();
}

Expr SimpleTextMatch::try_new(const ExprList& children, ColumnType typ, const std::string& collation, bool negated) {
  check(typ == ColumnType::BOOL, "LIKE gives BOOL, not {}", typ);
  const Constant* constant = children.size() >= 2 ? children[1]->as<Constant>() : nullptr;
  const std::optional<Value> value = constant != nullptr ? constant->value() : std::nullopt;
  if (!value || value->type() != ColumnType::BINARY) return nullptr;

  const std::string name(collation.empty() ? kByteExactCollation : collation);
  const std::string_view pattern = value->unwrap_binary();
  // Other collations may treat different bytes as equal, so a byte comparison could give a wrong
  // answer there, and the pattern is kept whole.
  const auto [type, text] =
      name == kByteExactCollation ? classify(pattern) : std::pair(MatchType::MatchNormal, pattern);
  return std::make_shared<const SimpleTextMatch>(children[0], type, text, name, negated);
}

Status SimpleTextMatch::after_read() {
  prepare_pattern();
  return {};
}

void SimpleTextMatch::prepare_pattern() {
  if (match_type_ != MatchType::MatchNormal) {
    // Literal kinds are matched as bytes, whatever `collation_` names. Only MatchNormal looks that
    // name up, and an unknown one leaves `pattern_` empty for `pattern()` to report.
    pattern_.emplace(*Collation::get_collation("binary"), pattern_of_literal(match_type_, match_text_));
  } else if (const Collation* collation = Collation::get_collation(collation_)) {
    pattern_.emplace(*collation, std::string(match_text_.begin(), match_text_.end()));
  }
}

Result<const LikePattern*> SimpleTextMatch::pattern() const {
  if (!pattern_) return internal_error("Invalid collation {}", collation_);
  return &*pattern_;
}

Result<std::optional<MatValue>> SimpleTextMatch::eval(const ScalarExecState& state) const {
  TRY(require_operands(1));
  const std::optional<MatValue> text = TRY(input_[0]->eval(state));
  if (!text) return std::nullopt;
  check(text->type() == ColumnType::BINARY, "assertion failed: arg.is_none()");
  // `!= not_` inverts for NOT LIKE: a match with `not_` set gives FALSE. A NULL text has returned
  // already, so it stays NULL under both and does not report an unknown collation.
  return MatValue::of<ColumnType::BOOL>(TRY(pattern())->matches(text->as_value().unwrap_binary()) != not_);
}

Result<Column> SimpleTextMatch::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  TRY(require_operands(1));
  const Column column = TRY(eval_operand(*input_[0], state, selection));
  const BinaryArray::View texts = column.as_binary().view();
  const LikePattern* like = TRY(pattern());
  Bitmap bits = test_rows(column.len(), selection, [&](size_t row) { return like->matches(texts[row]) != not_; });
  // The operand's validity is passed on, so a NULL text gives NULL whatever bit was computed for
  // it.
  return Column(ColumnType::BOOL, BooleanArray(std::move(bits), column.validity()));
}

void register_text_match() {
  ScalarNode::registry().add<SimpleTextMatch>();
  // The bytea signatures share the node with text: where no collation is given, both are matched
  // under `kByteExactCollation`.
  add_signatures({"like(text,text)", "like(bytea,bytea)", "bytealike(bytea,bytea)", "~~(text,text)", "~~(bytea,bytea)"},
                 false);
  add_signatures({"notlike(text,text)", "textnlike(text,text)", "notlike(bytea,bytea)", "byteanlike(bytea,bytea)",
                  "!~~(text,text)", "!~~(bytea,bytea)"},
                 true);
}

}  // namespace velmora
