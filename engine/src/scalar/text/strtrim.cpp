/*
 * Trims characters from one or both ends of a text, for single values and for whole columns.
 * try_new brings the one-operand form to two operands, so both evaluators can take the set from
 * input_[1]. They build a TrimSet from it and pass it to dotrim with the two flags that tell
 * btrim, ltrim and rtrim apart. A constant set is built once per column, a varying one once per
 * row.
 */
#include "scalar/text/strtrim.h"

#include <bitset>

#include "base/panic.h"
#include "scalar/constant.h"
#include "scalar/scalar_func.h"
#include "scalar/text/string_utils.h"

namespace velmora {
namespace {

/// The characters of a text, which it borrows.
class TrimSet {
 public:
  // Marks every byte of the characters, lead and continuation bytes alike, so that contains() can
  // turn most misses away with one bit test.
  explicit TrimSet(std::string_view characters) : characters_(characters) {
    for (const char byte : characters) bytes_[static_cast<uint8_t>(byte)] = true;
  }

  /// No UTF-8 character occurs inside another or across two, so finding its bytes is finding the character.
  bool contains(std::string_view character) const {
    // For a one-byte character the bit is the whole answer. A longer one also needs the search,
    // since different characters can share a lead byte: é (C3 A9) passes the bit test against a
    // set holding only è (C3 A8), but is not found in it.
    return bytes_[static_cast<uint8_t>(character.front())] &&
           (character.size() == 1 || characters_.contains(character));
  }

 private:
  std::string_view characters_;
  std::bitset<256> bytes_;
};

// Gives a view into `text`, without copying. With the set "x" and both flags, "xxaxbx" becomes
// "axbx" and then "axb"; the inner x stays because each loop stops at the first character outside
// the set. The empty() tests must come first, as first_character and last_character need at least
// one byte. Each pass removes at least one byte, so the loops end.
std::string_view dotrim(std::string_view text, const TrimSet& set, bool doltrim, bool dortrim) {
  while (doltrim && !text.empty() && set.contains(first_character(text)))
    text.remove_prefix(first_character(text).size());
  while (dortrim && !text.empty() && set.contains(last_character(text)))
    text.remove_suffix(last_character(text).size());
  return text;
}

// The lambda captures the flags by value because it is called after this function has returned.
void add_signatures(std::initializer_list<const char*> signatures, bool doltrim, bool dortrim) {
  for (const char* signature : signatures) {
    ScalarFunc::add(signature, [=](ExprList children, ColumnType typ, const std::string&) {
      return StringTrim::try_new(std::move(children), typ, doltrim, dortrim);
    });
  }
}

}  // namespace

Expr StringTrim::try_new(ExprList children, ColumnType typ, bool doltrim, bool dortrim) {
  check(typ == ColumnType::BINARY, "trim gives BINARY, not {}", typ);
  // The default set becomes an ordinary constant operand, so evaluation needs no case of its own
  // for the short signatures and takes the path that builds the set once.
  if (children.size() == 1)
    children.push_back(std::make_shared<const Constant>(Value::of<ColumnType::BINARY>(" "), typ));
  return std::make_shared<const StringTrim>(std::move(children), doltrim, dortrim);
}

Result<std::optional<MatValue>> StringTrim::eval(const ScalarExecState& state) const {
  TRY(require_operands(2));
  const std::optional<MatValue> text = TRY(input_[0]->eval(state));
  const std::optional<MatValue> set = TRY(input_[1]->eval(state));
  if (!text || !set) return std::nullopt;
  if (text->type() != ColumnType::BINARY || set->type() != ColumnType::BINARY) {
    panic("internal error: entered unreachable code: Trim got invalid inputs Some({}), Some({})", text->debug_string(),
          set->debug_string());
  }
  return MatValue::of<ColumnType::BINARY>(
      dotrim(text->as_value().unwrap_binary(), TrimSet(set->as_value().unwrap_binary()), doltrim_, dortrim_));
}

Result<Column> StringTrim::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  TRY(require_operands(2));
  const Column column = TRY(input_[0]->vectorized_eval(state, selection));
  const BinaryArray& texts = column.as_binary();
  // With a set that varies, a row is NULL if either its text or its set is, and cut_rows does not
  // call the lambda for such rows.
  if (!input_[1]->is_constant(state)) {
    const BinaryArray sets = TRY(eval_array<std::string_view>(*input_[1], state, selection, texts.len()));
    return cut_rows(texts, combine_validities(texts.validity(), sets.validity()),
                    [&](size_t row) { return dotrim(texts[row], TrimSet(sets[row]), doltrim_, dortrim_); });
  }
  const std::optional<MatValue> value = TRY(input_[1]->eval(state));
  // A NULL set makes every row NULL. The texts are evaluated before this, since they give the
  // number of rows.
  if (!value) return Column::from_value(ColumnType::BINARY, std::nullopt, texts.len());
  if (value->type() != ColumnType::BINARY) {
    panic("internal error: entered unreachable code: Trim got invalid input: {}", value->debug_string());
  }
  const TrimSet set(value->as_value().unwrap_binary());
  return cut_rows(texts, texts.validity(), [&](size_t row) { return dotrim(texts[row], set, doltrim_, dortrim_); });
}

void register_string_trim() {
  ScalarNode::registry().add<StringTrim>();
  add_signatures({"btrim(text,text)", "btrim(text)"}, true, true);
  add_signatures({"ltrim(text,text)", "ltrim(text)"}, true, false);
  // The cast from bpchar is a right trim with the default space, so leading spaces survive it.
  add_signatures({"rtrim(text,text)", "rtrim(text)", "text(bpchar)"}, false, true);
}

}  // namespace velmora
