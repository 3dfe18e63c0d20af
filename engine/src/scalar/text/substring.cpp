/*
 * Cuts a range of characters out of UTF-8 texts. A Window turns the SQL start and length into a
 * count of characters to skip and a count to take, and bytes_of_first turns those counts into byte
 * offsets for a given text. Row evaluation and the two column paths share this arithmetic. They
 * differ in whether one Window serves all rows or each row builds its own.
 */
#include "scalar/text/substring.h"

#include <algorithm>
#include <limits>

#include "base/panic.h"
#include "scalar/scalar_func.h"
#include "scalar/text/string_utils.h"
#include "typ/ascii.h"

namespace velmora {
namespace {

/// The size in bytes of the first `characters` characters, or of the whole text if it has fewer.
size_t bytes_of_first(std::string_view text, uint64_t characters) {
  // A character takes at least one byte, so a text never has more characters than bytes. This also
  // answers the unlimited take_ of a Window without a scan.
  if (characters >= text.size()) return text.size();
  // If the first `characters` bytes are all ASCII, they are that many characters, whatever follows
  // them.
  if (is_ascii(text.substr(0, characters))) return characters;
  size_t bytes = 0;
  // In "aéb", two characters are 1 + 2 = 3 bytes. The bound on `bytes` keeps first_character from
  // being given an empty text when the characters run out first.
  for (; characters > 0 && bytes < text.size(); --characters) bytes += first_character(text.substr(bytes)).size();
  return bytes;
}

}  // namespace

// The range to cut, kept as counts of characters and independent of any text, so one Window can be
// applied to many rows. Neither count is ever negative, which the conversion to the unsigned
// parameter of bytes_of_first relies on.
class SubString::Window {
 public:
  explicit Window(int64_t start) : skip_(std::max<int64_t>(start - 1, 0)) {}
  // The end is fixed by the original start, before skip_ is clamped. Start -1 with length 4 covers
  // positions -1 to 2, so skip_ is 0 and take_ is -1 + 4 - 1 - 0 = 2. Start 2 with length 3 gives
  // 1 and 3. The sums are done in 64 bits, so INT4 operands cannot overflow them.
  Window(int64_t start, int64_t length) : Window(start) { take_ = std::max<int64_t>(start + length - 1 - skip_, 0); }

  std::string_view of(std::string_view text) const {
    // The skipped part goes first, so that take_ is counted from the new front. For "héllo" with
    // start 2 and length 2, "h" is dropped and "él", 3 bytes, is kept.
    text.remove_prefix(bytes_of_first(text, skip_));
    return text.substr(0, bytes_of_first(text, take_));
  }

 private:
  int64_t skip_;
  int64_t take_ = std::numeric_limits<int64_t>::max();
};

// Has the signature that ScalarFunc::add calls, so it is registered directly; the string plays no
// part here.
Expr SubString::try_new(ExprList children, ColumnType typ, const std::string&) {
  check(typ == ColumnType::BINARY, "substring gives BINARY, not {}", typ);
  return std::make_shared<const SubString>(std::move(children));
}

/// Nothing if the length is NULL.
Result<std::optional<SubString::Window>> SubString::eval_window(int32_t start, const ScalarExecState& state) const {
  if (!has_length()) return Window(start);
  const std::optional<MatValue> length = TRY(input_[2]->eval(state));
  if (!length) return std::nullopt;
  if (length->type() != ColumnType::INT4) {
    panic("internal error: entered unreachable code: substring length is not integer: {}", length->debug_string());
  }
  return Window(start, value_to_native<ColumnType::INT4>(length->as_value()));
}

Result<std::optional<MatValue>> SubString::eval(const ScalarExecState& state) const {
  TRY(require_operands(2));
  const std::optional<MatValue> text = TRY(input_[0]->eval(state));
  const std::optional<MatValue> start = TRY(input_[1]->eval(state));
  // A NULL text or start settles the result before the length is evaluated.
  if (!text || !start) return std::nullopt;
  if (text->type() != ColumnType::BINARY || start->type() != ColumnType::INT4) {
    panic("internal error: entered unreachable code: substring() invalid arguments: {}, {}", text->debug_string(),
          start->debug_string());
  }
  const std::optional<Window> window = TRY(eval_window(value_to_native<ColumnType::INT4>(start->as_value()), state));
  if (!window) return std::nullopt;
  return MatValue::of<ColumnType::BINARY>(window->of(text->as_value().unwrap_binary()));
}

Result<Column> SubString::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  TRY(require_operands(2));
  const Column column = TRY(input_[0]->vectorized_eval(state, selection));
  const BinaryArray& texts = column.as_binary();
  // One varying operand is enough to send both through the column path, where a constant one is
  // evaluated as a column too.
  const bool constant = input_[1]->is_constant(state) && (!has_length() || input_[2]->is_constant(state));
  return constant ? cut_by_constants(texts, state) : cut_by_columns(texts, state, selection);
}

Result<Column> SubString::cut_by_constants(const BinaryArray& texts, const ScalarExecState& state) const {
  // Stays empty if the start or the length is NULL, and then every row of the result is NULL.
  std::optional<Window> window;
  if (const std::optional<MatValue> start = TRY(input_[1]->eval(state))) {
    if (start->type() != ColumnType::INT4) {
      panic("internal error: entered unreachable code: substring() invalid offset: {}", start->debug_string());
    }
    window = TRY(eval_window(value_to_native<ColumnType::INT4>(start->as_value()), state));
  }
  if (!window) return Column::from_value(ColumnType::BINARY, std::nullopt, texts.len());
  return cut_rows(texts, texts.validity(), [&](size_t row) { return window->of(texts[row]); });
}

Result<Column> SubString::cut_by_columns(const BinaryArray& texts, const ScalarExecState& state,
                                         Selection selection) const {
  const auto starts = TRY(eval_array<int32_t>(*input_[1], state, selection, texts.len()));
  const Validity validity = combine_validities(texts.validity(), starts.validity());
  // Without a length there is no third operand to evaluate, so this has to return before input_[2]
  // is touched.
  if (!has_length()) return cut_rows(texts, validity, [&](size_t row) { return Window(starts[row]).of(texts[row]); });
  const auto lengths = TRY(eval_array<int32_t>(*input_[2], state, selection, texts.len()));
  return cut_rows(texts, combine_validities(validity, lengths.validity()),
                  [&](size_t row) { return Window(starts[row], lengths[row]).of(texts[row]); });
}

void register_substring() {
  ScalarNode::registry().add<SubString>();
  for (const char* signature :
       {"substr(text,int4)", "substr(text,int4,int4)", "substring(text,int4)", "substring(text,int4,int4)"}) {
    ScalarFunc::add(signature, SubString::try_new);
  }
}

}  // namespace velmora
