/*
 * Checks the scalar nodes for text: comparison, pattern matching, trimming and substrings. Small
 * builders turn operands and parameters into the JSON of one node, which the tests evaluate on
 * literals or columns and hold against results written out by hand. The same JSON serves as the
 * yardstick for by_signature, whose answer for a SQL signature must equal it character for
 * character. The last test parses the JSON and compares the nodes with each other.
 */
#include <limits>

#include "operand_shapes.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::ElementsAre;

std::string compare(std::string_view tag, const JsonList& operands, std::string_view collation) {
  return call(tag, operands, fmt::format(R"("typ":"BOOL","collation":"{}")", collation));
}

// The text goes in as a JSON array of its bytes, so "ab" becomes [97,98], and quotes, backslashes
// or bytes that are not UTF-8 need no escaping.
std::string match(const std::string& operand, std::string_view type, std::string_view text, std::string_view collation,
                  bool negated = false) {
  return call("SimpleTextMatch", {operand},
              fmt::format(R"("match_text":{},"match_type":"{}","collation":"{}","not":{})",
                          json::to_string(std::vector<uint8_t>(text.begin(), text.end())), type, collation, negated));
}

std::string trim(const JsonList& operands, bool left, bool right) {
  return call("StringTrim", operands, fmt::format(R"("doltrim":{},"dortrim":{})", left, right));
}

std::string substring(const JsonList& operands) { return call("SubString", operands); }

/// One letter for each BOOL result: t, f or N.
std::string initials(const std::vector<std::string>& outcomes) {
  std::string letters;
  for (const std::string& outcome : outcomes) letters += outcome.front();
  return letters;
}

TEST(TextComparison, FollowsTheCollationUnderEveryTag) {
  const std::vector<Column> columns = {texts({"ab", "a", "é", "B", "", null}), texts({"ab  ", "A", "e", "a", "", "a"})};
  // Sign i tells how row i of the first column compares with row i of the second. For "ab" against
  // "ab  ", general_ci pads with spaces and finds them equal, while the two 0900 collations do not
  // pad and find the first smaller. "B" is below "a" by bytes but above it once case is ignored.
  const std::pair<std::string, std::string> orders[] = {
      {"utf8mb4_0900_bin", "<>><="}, {"utf8mb4_general_ci", "===>="}, {"utf8mb4_0900_ai_ci", "<==>="}};
  const struct {
    std::string name, symbol, true_for;
  } relations[] = {{"LT", "<", "<"}, {"LE", "<=", "<="}, {"GE", ">=", ">="},
                   {"GT", ">", ">"}, {"Eq", "=", "="},   {"NEq", "<>", "<>"}};
  const std::pair<std::string, std::string> families[] = {
      {"Text", "text"}, {"Bpchar", "bpchar"}, {"Varchar", "varchar"}};

  for (const auto& [family, type] : families) {
    for (const auto& [name, symbol, true_for] : relations) {
      const std::string tag = family + name + (name == "Eq" && family != "Bpchar" ? "r" : "");
      EXPECT_EQ(by_signature(fmt::format("{0}({1},{1})", symbol, type), {col(1), col(2)}, BOOL, "binary"),
                compare(tag, {col(1), col(2)}, "binary"));
      for (const auto& [collation, order] : orders) {
        std::string expected;
        for (const char outcome : order) expected += true_for.contains(outcome) ? 't' : 'f';
        const auto build = [&](const JsonList& operands) { return compare(tag, operands, collation); };
        EXPECT_EQ(initials(eval_in_all_shapes(build, columns)), expected + "N") << tag << " " << collation;
      }
    }
  }
}

TEST(TextComparison, ReportsUnknownCollationsAndOperandsThatAreNoText) {
  const std::vector<Column> columns = {texts({"a"})};
  EXPECT_THAT(eval_row(compare("TextLT", {text("a"), text("b")}, "xyz")), FailsWith("invalid  collation:  xyz"));
  // A NULL operand settles the result before the collation or the other operand's type is checked,
  // so neither "xyz" nor the INT4 is reported.
  EXPECT_EQ(unwrap(eval_row(compare("TextLT", {i4(1), null_of(BINARY)}, "xyz"))), null);
  EXPECT_THAT(eval_over(compare("TextLT", {col(1), col(1)}, ""), {texts({})}), FailsWith("Invalid collation "));
  EXPECT_THAT(eval_over(match(col(1), "MatchNormal", "a", "xyz"), columns), FailsWith("Invalid collation xyz"));

  const auto no_text = FailsWith("TextLT's arguments should be SLICE.");
  EXPECT_THAT(eval_row(compare("TextLT", {text("a"), i4(1)}, "binary")), no_text);
  EXPECT_THAT(eval_over(compare("TextLT", {col(1), i4(1)}, "binary"), columns), no_text);
  EXPECT_THAT(eval_over(compare("TextLT", {i4(1), col(1)}, "binary"), columns), no_text);
  // The NULL literal ends the evaluation before the second operand is looked up: there is just one
  // column, yet col(9) raises no error.
  EXPECT_EQ(text_of(unwrap(eval_over(compare("TextLT", {null_of(BINARY), col(9)}, "binary"), columns))), "BOOL[NULL]");
  EXPECT_FALSE(eval_over(compare("TextLT", {col(1)}, "binary"), columns));
}

TEST(TextMatch, MatchesKnownAnswers) {
  const Column values = texts({"abc", "ABC", "ábc", "abc ", "a%\\", "", "xabcx", null});
  // Under binary an underscore stands for one byte, so "_bc" misses "ábc", whose first letter
  // takes two; under utf8mb4_0900_bin it stands for a character and matches. "abc" does not match
  // "abc " even in general_ci, since matching, unlike comparison, does not pad.
  const struct {
    std::string type, text, collation, expected;
  } cases[] = {
      {"MatchLeft", "ab", "unused", "tfftfff"},
      {"MatchRight", "bc", "unused", "tftffff"},
      {"MatchAny", "bc", "unused", "tfttfft"},
      {"MatchAny", "", "unused", "ttttttt"},
      {"MatchFull", "a%\\", "unused", "fffftff"},
      {"MatchNormal", "_bc", "binary", "tffffff"},
      {"MatchNormal", "_bc", "utf8mb4_0900_bin", "tftffff"},
      {"MatchNormal", "abc", "utf8mb4_general_ci", "tttffff"},
      {"MatchNormal", "%A%c%", "utf8mb4_0900_ai_ci", "ttttfft"},
      {"MatchNormal", "a\\%%", "utf8mb4_0900_ai_ci", "fffftff"},
  };
  // Copied rather than bound by reference, because the letters are flipped for the negated pass.
  // Negation leaves NULL as it is, so the N is appended apart from them.
  for (auto [type, text, collation, expected] : cases) {
    for (const bool negated : {false, true}) {
      const auto build = [&](const JsonList& operands) { return match(operands[0], type, text, collation, negated); };
      EXPECT_EQ(initials(eval_in_all_shapes(build, {values})), expected + "N") << type << " " << text;
      for (char& letter : expected) letter = letter == 't' ? 'f' : 't';
    }
  }
}

TEST(TextMatch, ClassifiesPatternsOnlyUnderTheByteExactCollation) {
  // A % at the end, the start or both becomes MatchLeft, MatchRight or MatchAny with the % cut
  // off, and a plain text becomes MatchFull. A lone "%" counts as a leading one, hence MatchRight
  // with an empty text. An inner %, an underscore or a backslash keeps the pattern whole as
  // MatchNormal.
  const struct {
    std::string pattern, type, text;
  } cases[] = {{"abc", "MatchFull", "abc"},     {"", "MatchFull", ""},
               {"abc%", "MatchLeft", "abc"},    {"%abc", "MatchRight", "abc"},
               {"%abc%", "MatchAny", "abc"},    {"%", "MatchRight", ""},
               {"%%", "MatchAny", ""},          {"a%c", "MatchNormal", "a%c"},
               {"ab_%", "MatchNormal", "ab_%"}, {"a\\bc%", "MatchNormal", "a\\bc%"}};
  for (const auto& [pattern, type, literal] : cases) {
    EXPECT_EQ(by_signature("~~(text,text)", {col(1), text(pattern)}, BOOL),
              match(col(1), type, literal, "utf8mb4_0900_bin"));
    EXPECT_EQ(by_signature("!~~(text,text)", {col(1), text(pattern)}, BOOL, "utf8mb4_bin"),
              match(col(1), "MatchNormal", pattern, "utf8mb4_bin", true));
  }
  // The pattern has to be a text literal: a missing one, a column, a NULL or an integer yields
  // "none".
  for (const JsonList& children : {JsonList{col(1)}, {col(1), col(2)}, {col(1), null_of(BINARY)}, {col(1), i4(1)}}) {
    EXPECT_EQ(by_signature("like(text,text)", children, BOOL), "none");
  }
}

TEST(StringTrim, RemovesWholeCharactersOfTheSet) {
  // In UTF-8 é is C3 A9 and ã is C3 A3, so trimming by bytes would cut the shared C3 off ã.
  // Likewise the lone A9 in the sixth row must not count as part of é. An empty set removes
  // nothing, and a NULL on either side gives NULL.
  const std::vector<Column> columns = {texts({"xyxabcyx", "  ", " a ", "éãé", "ãé中", "\xA9x\xF0", null, "a"}),
                                       texts({"yx", " ", "", "é", "中é", "é", "a", null})};
  const auto trimmed = [&](bool left, bool right) {
    return eval_in_all_shapes([&](const JsonList& operands) { return trim(operands, left, right); }, columns);
  };
  EXPECT_THAT(trimmed(true, true), ElementsAre("abc", "", " a ", "ã", "ã", "\xA9x\xF0", "NULL", "NULL"));
  EXPECT_THAT(trimmed(true, false), ElementsAre("abcyx", "", " a ", "ãé", "ãé中", "\xA9x\xF0", "NULL", "NULL"));
  EXPECT_THAT(trimmed(false, true), ElementsAre("xyxabc", "", " a ", "éã", "ã", "\xA9x\xF0", "NULL", "NULL"));
  EXPECT_EQ(by_signature("text(bpchar)", {col(1)}, BINARY), trim({col(1), text(" ")}, false, true));
  EXPECT_EQ(by_signature("ltrim(text,text)", {col(1), col(2)}, BINARY), trim({col(1), col(2)}, true, false));
  EXPECT_THAT([] { (void)eval_row(trim({text("a"), i4(1)}, true, true)); },
              PanicsWith("Trim got invalid inputs Some(BINARY([97])), Some(INT4(1))"));
}

TEST(SubString, CutsAWindowOfCharacters) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  // window is the result with the length, rest the one without. The window ends before start +
  // length even if it begins left of the text: 3 characters from -1 cover positions -1, 0 and 1
  // and give "h". A sum beyond int32_t, as in 2 + kMax, must not wrap around, and a negative
  // length gives an empty text.
  const struct {
    std::optional<std::string_view> text;
    std::optional<int32_t> start, length;
    std::string window, rest;
  } cases[] = {
      {"hello", 2, 3, "ell", "ello"},
      {"hello", -1, 3, "h", "hello"},
      {"hello", 5, 10, "o", "o"},
      {"hello", 2, -1, "", "ello"},
      {"hello", kMin, kMin, "", "hello"},
      {"hello", kMax, kMax, "", ""},
      {"hello", 2, kMax, "ello", "ello"},
      {"aé中\U0001F600 and more", 3, 2, "中\U0001F600", "中\U0001F600 and more"},
      {"éé", 4, 1, "", ""},
      {"a\xF0\x9F", 2, 1, "\xF0\x9F", "\xF0\x9F"},
      {"hello", 2, null, "NULL", "ello"},
      {"hello", null, 1, "NULL", "NULL"},
      {null, 1, 1, "NULL", "NULL"},
  };
  for (const auto& [text, start, length, window, rest] : cases) {
    EXPECT_THAT(eval_in_all_shapes(substring, {texts({text}), int4s({start}), int4s({length})}), ElementsAre(window));
    EXPECT_THAT(eval_in_all_shapes(substring, {texts({text}), int4s({start})}), ElementsAre(rest));
  }
  EXPECT_EQ(by_signature("substr(text,int4)", {col(1), col(2)}, BINARY), substring({col(1), col(2)}));
  EXPECT_THAT([] { (void)eval_over(substring({col(1), i8(1)}), {texts({"a"})}); },
              PanicsWith("substring() invalid offset: INT8(1)"));
}

TEST(TextNodes, AreEqualOnlyIfAllFieldsAndChildrenAre) {
  // Each variant differs from the first of its kind in one point, such as the tag, the collation,
  // the negation, a child or the number of children. If equal() ignored that point, the two would
  // wrongly compare as equal.
  const JsonList all_different = {
      compare("TextLT", {col(1), col(2)}, "binary"),
      compare("BpcharLT", {col(1), col(2)}, "binary"),
      compare("TextLT", {col(1), col(2)}, "utf8mb4_bin"),
      match(col(1), "MatchAny", "a", "binary"),
      match(col(1), "MatchAny", "b", "binary"),
      match(col(1), "MatchAny", "a", "binary", true),
      trim({col(1), text("a")}, true, true),
      trim({col(1), text("b")}, true, true),
      trim({col(1), text("a")}, true, false),
      substring({col(1), i4(1)}),
      substring({col(1), i4(1), i4(2)}),
  };
  // Both sides are parsed anew even when a node meets itself, so equality cannot rest on the two
  // being one object.
  for (const std::string& a : all_different) {
    for (const std::string& b : all_different) EXPECT_EQ(parse_expr(a)->equal(*parse_expr(b)), a == b) << a << b;
  }
}

}  // namespace
}  // namespace velmora::test
