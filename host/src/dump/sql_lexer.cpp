/*
 * Cuts SQL text into tokens and holds one of them at a time; the constructor reads the first, so
 * callers inspect the current token and then move on. advance() drops blanks and comments from the
 * front of rest_ and takes a word, a symbol or a quoted text off it. Offsets are the size of file_
 * less what is left in rest_, so both must end at the same byte, and the caller has to keep the
 * text alive.
 */
#include "dump/sql_lexer.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "decimal_text.h"
#include "dump/dump_error.h"
#include "host/column.h"

namespace velmora::host {
namespace {

// Bytes from 0x80 up count as part of a word, which keeps a UTF-8 name in one token.
bool is_word_byte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

bool is_blank(unsigned char c) { return std::isspace(c); }

}  // namespace

SqlLexer::SqlLexer(std::string_view text) : file_(text), rest_(text) { advance(); }

bool SqlLexer::at(std::string_view word) const {
  return token_.kind != Kind::kQuoted && innobase_strcasecmp(token_.text, word) == 0;
}

// At the end of the file the text is empty, and text[0] of an empty std::string is the null
// character.
bool SqlLexer::at_literal() const { return token_.kind == Kind::kQuoted || is_digit(token_.text[0]); }

bool SqlLexer::take(std::string_view word) {
  if (!at(word)) return false;
  advance();
  return true;
}

void SqlLexer::expect(std::string_view word) {
  if (!take(word)) fail_unexpected(fmt::format("'{}'", word));
}

std::string SqlLexer::take_name() {
  if (token_.kind != Kind::kWord && token_.kind != Kind::kQuoted) fail_unexpected("a name");
  std::string name = std::move(token_.text);
  advance();
  return name;
}

uint32_t SqlLexer::take_number() {
  const std::string_view digits = token_.text;
  uint32_t number = 0;
  const auto [end, error] = std::from_chars(digits.begin(), digits.end(), number);
  // from_chars stops at the first byte that is no digit and reports overflow, so 12ab and
  // 4294967296 are both refused.
  if (token_.kind != Kind::kWord || error != std::errc{} || end != digits.end()) fail_unexpected("a number");
  advance();
  return number;
}

void SqlLexer::skip_term() {
  int depth = 0;
  do {
    if (at_end()) fail_unexpected("more");
    // For (a(b)) the depth runs 1, 1, 2, 2, 1, 0. Quoted parentheses do not count, since at() is
    // false for quoted tokens.
    depth += at("(") - at(")");
    advance();
  } while (depth > 0);
}

void SqlLexer::fail(const std::string& reason) const { throw DumpError(token_.offset, reason); }

void SqlLexer::fail_unexpected(std::string_view expected) const {
  fail(fmt::format("expected {}, found {}", expected, at_end() ? "the end of the file" : "'" + token_.text + "'"));
}

void SqlLexer::advance() {
  do {
    // Taken anew in each round, so the offset ends up at the token and not at the blanks before
    // it.
    token_ = {.offset = file_.size() - rest_.size()};
  } while (skip_blank_or_comment());
  if (rest_.empty()) return;
  if (std::string_view("`'\"").contains(rest_.front())) return read_quoted();

  const size_t word_length = std::ranges::find_if_not(rest_, is_word_byte) - rest_.begin();
  token_.kind = word_length > 0 ? Kind::kWord : Kind::kSymbol;
  token_.text = rest_.substr(0, std::max<size_t>(word_length, 1));
  rest_.remove_prefix(token_.text.size());
}

bool SqlLexer::skip_blank_or_comment() {
  if (rest_.empty()) return false;
  if (is_blank(rest_.front())) {
    rest_.remove_prefix(1);
  } else if (rest_.starts_with('#') || (rest_.starts_with("--") && (rest_.size() == 2 || is_blank(rest_[2])))) {
    rest_.remove_prefix(std::min(rest_.find('\n'), rest_.size()));
  } else if (rest_.starts_with("/*!")) {
    rest_.remove_prefix(3);
    take_digits(rest_);
    in_code_comment_ = true;
  } else if (rest_.starts_with("/*")) {
    const size_t end = rest_.find("*/", 2);
    if (end == std::string_view::npos) fail("a comment is not closed");
    rest_.remove_prefix(end + 2);
  } else if (in_code_comment_ && rest_.starts_with("*/")) {
    rest_.remove_prefix(2);
    in_code_comment_ = false;
  } else {
    return false;
  }
  return true;
}

void SqlLexer::read_quoted() {
  const char quote = rest_.front();
  rest_.remove_prefix(1);
  token_.kind = Kind::kQuoted;
  // A quote ends the token unless it is doubled.
  while (!take_char(rest_, quote) || rest_.starts_with(quote)) {
    // Drops the backslash, and the byte after it is then kept even if it is a quote. Between
    // backticks a backslash is an ordinary byte.
    if (quote != '`') take_char(rest_, '\\');
    if (rest_.empty()) fail("a quote is not closed");
    token_.text += rest_.front();
    rest_.remove_prefix(1);
  }
}

}  // namespace velmora::host
