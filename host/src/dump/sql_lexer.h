// The tokens of an SQL file. Comments are dropped, except that the content of /*!...*/ counts as code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::host {

/// Every failure is a `DumpError` at the current token.
class SqlLexer {
 public:
  explicit SqlLexer(std::string_view text);

  bool at_end() const { return token_.kind == Kind::kEnd; }
  size_t offset() const { return token_.offset; }
  /// The text of the current token, without quotes.
  const std::string& text() const { return token_.text; }

  /// Whether the current token is that symbol, or that keyword in either letter case.
  bool at(std::string_view word) const;
  /// Whether the current token is quoted, or begins with a digit.
  bool at_literal() const;
  /// Moves past the current token if `at(word)`.
  bool take(std::string_view word);
  void expect(std::string_view word);
  /// A word, or anything quoted.
  std::string take_name();
  uint32_t take_number();

  void advance();
  /// Moves past the current token, or past the whole group if it opens a parenthesis.
  void skip_term();

  [[noreturn]] void fail(const std::string& reason) const;
  [[noreturn]] void fail_unexpected(std::string_view expected) const;

 private:
  enum class Kind : uint8_t { kEnd, kWord, kQuoted, kSymbol };

  struct Token {
    Kind kind = Kind::kEnd;
    std::string text;
    size_t offset = 0;
  };

  bool skip_blank_or_comment();
  void read_quoted();

  std::string_view file_;
  std::string_view rest_;
  bool in_code_comment_ = false;
  Token token_;
};

}  // namespace velmora::host
