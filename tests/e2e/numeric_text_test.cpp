/*
 * Runs decimal and text expressions, sorts, hash joins and LIKE matches on a node, and holds the
 * answers against literals or against my_strnncoll, the collation's own comparison. No table is
 * needed: texts go into the plans as constants, and where a sort needs many, a case expression
 * picks one by the row number of a series. Much of the input is broken UTF-8, on which sort keys,
 * hashes and comparisons must still agree. The sorts are repeated with several prefix sizes, and
 * some with several memory limits, none of which may change the order.
 */
#include <fmt/ranges.h>

#include "support/hash_joins.h"
#include "support/matchers.h"
#include "support/node.h"
#include "support/sorts.h"
#include "typ/collation.h"

namespace velmora::test {
namespace {

std::string number(std::string_view text) { return constant<ColumnType::DECIMAL>(decimal_bytes(text)); }

TEST(NumericAndText, ComputeInAFragmentOverGrpc) {
  Node node;
  NodeClient client = node.client();
  const std::string n = call("DecimalFromInt4", {col(1)}, R"("typ":"DECIMAL")");
  const std::string inverse = call("DecimalDiv", {number("1"), n});
  // The row number is the start position, counted in characters: row 3 gives ème and two blanks,
  // which the trim then takes off the end.
  const std::string tail = call("SubString", {text("Crème  "), col(1)});
  const std::string word = call("StringTrim", {tail, text(" ")}, R"("doltrim":false,"dortrim":true)");
  // For row 2 the first target is 2 * 2500.00 - 0.05 = 4999.95. TextEqr holds for ème against EME,
  // as its collation ignores accents and case.
  const std::string targets = json_array({
      call("DecimalSub", {call("DecimalMul", {n, number("2500.00")}), number("0.05")}),
      inverse,
      word,
      call("TextEqr", {word, text("EME")}, R"("typ":"BOOL","collation":"utf8mb4_0900_ai_ci")"),
      call("SimpleTextMatch", {word},
           R"("match_text":[95,69,37],"match_type":"MatchNormal","collation":"utf8mb4_general_ci","not":false)"),
  });
  // Row 0 fails the first test, and must not reach the division in the second. Row 1 goes because
  // 1 is not greater than 1/1, so rows 2, 3 and 4 remain.
  const std::string quals = and_({call("DecimalNE", {n, number("0")}), call("DecimalGT", {number("1"), inverse})});

  EXPECT_EQ(rows_of(client.run(projection(series(0, 5), quals, targets))),
            (Rows{"4999.95|0.5|rème|false|true", "7499.95|0.33333333333333333333|ème|true|false",
                  "9999.95|0.25|me|false|true"}));
  EXPECT_THAT(client.run(projection(series(0, 5), "null", targets)), FailsWith("division by zero"));
}

using enum ColumnType;

TEST(NumericAndText, BrokenUtf8SortsAfterEveryCharacterUnderBinaryCollations) {
  Node node;
  NodeClient client = node.client();
  // Two literals, as \xC30 would be read as a single escape. C3 opens a two-byte character, which
  // 0 cannot complete.
  const std::string broken =
      "\xC3"
      "0";
  // Row 0 gets the broken text, row 1 €Z and row 2 a, so the ascending order must be 2, 1, 0.
  const std::string texts = case_when(
      BINARY, {op("EQi4i4", {col(1), i4(0)}), text(broken), op("EQi4i4", {col(1), i4(1)}), text("€Z"), text("a")});
  for (const char* collation : {"utf8mb4_bin", "utf8mb4_0900_bin", "utf8_bin"}) {
    const std::string fields = fmt::format(R"("typ":"BOOL","collation":"{}")", collation);
    // The third comparison is the second one turned round, with €Z cut out of a longer text, so
    // both must give the same answer.
    const std::string targets = json_array(
        {col(1), texts, call("TextLT", {texts, text(broken)}, fields), call("TextLT", {text("€Z"), texts}, fields),
         call("BpcharGT", {texts, call("SubString", {text("x€Z"), i4(2)})}, fields)});
    for (const size_t prefix_size : {2, 12}) {
      SortItem key = ascending(1, BINARY, collation);
      key.prefix_size = prefix_size;
      const std::string sorted =
          merge_sort(projection(series(0, 3), "null", targets, {INT4, BINARY, BOOL, BOOL, BOOL}), sort_by({key}));
      // Removes the second field, the text: 2|a|true|false|false becomes 2|true|false|false.
      const auto all_but_text = [](Rows rows) {
        for (std::string& row : rows) row.erase(row.find('|'), row.find('|', row.find('|') + 1) - row.find('|'));
        return rows;
      };
      EXPECT_EQ(all_but_text(rows_of(client.run(sorted))),
                (Rows{"2|true|false|false", "1|true|false|false", "0|false|true|true"}))
          << collation << " " << prefix_size;
    }
  }
}

// Overlong forms, surrogates, codes past the last one, and a four-byte character led by 0xE0, which the collations
// read otherwise than a strict decoder would.
TEST(NumericAndText, BrokenUtf8SortsAsItComparesUnderBinaryCollations) {
  Node node;
  NodeClient client = node.client();
  const std::vector<std::string> pieces = {"a",
                                           "\xE0\x9F\xBF",
                                           "\x80",
                                           "\xED\xA0\x80",
                                           "\xEE\x80\x80",
                                           "\xF0\x80\x80\x80",
                                           "\xF4\x90\x80\x80",
                                           "\xF4\x8F\xBF\xBF",
                                           "\xE0\x90\x80\x80",
                                           "\xF0\x90\x80\x80",
                                           "\xE0",
                                           "€",
                                           "\xFF"};
  // These two and the 13 * 13 pairs make 171 texts, each of which becomes one row.
  std::vector<std::string> texts = {"€\xE0\x9F\xBF\x80\x80", "€\xE0\xE2\x82\xAC\xF4\x90\x80\x80"};
  for (const std::string& first : pieces) {
    for (const std::string& second : pieces) texts.push_back(first + second);
  }
  // Conditions and results take turns, and a last entry without a condition is the default. No row
  // gets that far, as the series ends with the last text.
  JsonList cases;
  for (size_t row = 0; row < texts.size(); ++row) {
    cases.push_back(op("EQi4i4", {col(1), i4(static_cast<int32_t>(row))}));
    cases.push_back(text(texts[row]));
  }
  cases.push_back(text(""));
  const std::string input = projection(series(0, static_cast<int32_t>(texts.size())), "null",
                                       json_array({case_when(BINARY, cases)}), {BINARY});
  for (const char* name : {"utf8mb4_bin", "utf8mb4_0900_bin", "utf8mb3_bin"}) {
    CHARSET_INFO* charset = Collation::get_collation(name)->charset();
    const auto order = [&](const std::string& a, const std::string& b) {
      return my_strnncoll(charset, a.data(), a.size(), b.data(), b.size());
    };
    // Filled by the first setting, prefix 2 in memory, which returns all rows; the later ones are
    // held against it. It starts empty for each collation, as their orders may differ.
    std::vector<std::string> first_sorted;
    for (const size_t prefix_size : {2, 4, 5, 8, 13}) {
      SortItem key = ascending(0, BINARY, name);
      key.prefix_size = prefix_size;
      // In memory, spilled run by run, and kept to the first rows.
      for (const auto& [work_mem_bytes, count] : {std::pair{4 << 20, 1000}, {64, 1000}, {4 << 20, 40}}) {
        // 64 bytes of memory are far too few for the input, which forces the spilling. A count of
        // 1000 is above the 171 rows and cuts off nothing.
        const std::string sorted = limit(merge_sort(input, sort_by({key}), work_mem_bytes), i8(0), i8(count));
        const std::vector<DataBlock> blocks = unwrap(client.run(sorted));
        std::vector<std::string> rows;
        for (const DataBlock& block : blocks) {
          for (size_t row = 0; row < block.num_rows(); ++row) rows.emplace_back(block.column(0).as_binary()[row]);
        }
        const auto where = [&] { return fmt::format("{} {} {} {}", name, prefix_size, work_mem_bytes, count); };
        ASSERT_EQ(rows.size(), std::min<size_t>(count, texts.size())) << where();
        if (first_sorted.empty()) first_sorted = rows;
        for (size_t row = 0; row < rows.size(); ++row) {
          // Texts of different bytes can be equal to the collation, and such ties may come in any
          // order, so the rows are compared by the collation and not byte by byte.
          ASSERT_EQ(order(rows[row], first_sorted[row]), 0) << where() << " row " << row;
          if (row > 0) {
            ASSERT_LE(order(rows[row - 1], rows[row]), 0) << where() << ": " << testing::PrintToString(rows[row - 1])
                                                          << " before " << testing::PrintToString(rows[row]);
          }
        }
      }
    }
  }
}

// A four-byte character led by 0xE0 equals the one led by 0xF0 under the four-byte binary collations, so the two meet
// in a hash join as they compare.
TEST(NumericAndText, TextsMeetInAHashJoinExactlyWhenTheyCompareEqual) {
  const Node node;
  NodeClient client = node.client();
  const std::vector<std::string> texts = {"\xE0\x90\x80\x80", "\xF0\x90\x80\x80", "\xE0\x9F\xBF", "\xE0\x90\x80"};
  // One row with one key, so the join returns one row on a match and none otherwise.
  const auto keyed = [](const std::string& key) {
    return projection(series(0, 1), "null", json_array({text(key)}), {ColumnType::BINARY});
  };
  for (const char* name : {"utf8mb4_bin", "utf8mb4_0900_bin", "utf8mb3_bin"}) {
    CHARSET_INFO* charset = Collation::get_collation(name)->charset();
    const HashJoinPlan plan{.outer_keys = {outer_col(1, ColumnType::BINARY)},
                            .inner_keys = {col(1, ColumnType::BINARY)},
                            .collations = {name},
                            .outer_types = {ColumnType::BINARY},
                            .inner_types = {ColumnType::BINARY}};
    for (const std::string& a : texts) {
      for (const std::string& b : texts) {
        // The collation gives the verdict that the join has to follow. The loops cover both orders
        // of each pair and each text with itself, 16 joins per collation.
        const bool equal = my_strnncoll(charset, a.data(), a.size(), b.data(), b.size()) == 0;
        EXPECT_EQ(rows_of(client.run(hash_join(keyed(a), keyed(b), plan))).size(), equal ? 1U : 0U)
            << name << " " << testing::PrintToString(a) << " " << testing::PrintToString(b);
      }
    }
  }
}

// Patterns of many wildcards are matched one stretch at a time; on broken text that must still give the collation's
// own answer, which stops at a byte that the collation cannot read, and looks past a wildcard for a broken byte of the
// pattern otherwise than elsewhere.
TEST(NumericAndText, LikeWithManyWildcardsAnswersAsTheCollationOnBrokenText) {
  const Node node;
  NodeClient client = node.client();
  // The text begins with 40 times x and the pattern with 40 times %x. As no tail contains an x,
  // each %x has to use up exactly one, and the tails alone decide the match.
  std::string lead, wildcards;
  for (int i = 0; i < 40; ++i) {
    lead += "x";
    wildcards += "%x";
  }
  // The first three stop at a byte that the collation cannot read; the next two find a broken byte of the pattern
  // after a wildcard otherwise than elsewhere.
  const struct {
    const char *collation, *text, *tail;
    bool matches;
  } cases[] = {
      {"utf8mb4_general_ci",
       "\xE2\x82"
       "b",
       "%b%", false},
      {"utf8mb4_0900_ai_ci",
       "\xAC"
       "b",
       "%b", false},
      {"utf8mb4_general_ci", "\xAC", "%", true},
      {"utf8mb4_bin", "€", "%\xE2%", false},
      {"gbk_chinese_ci",
       "\xE2\x82\xAC"
       "b",
       "%\xAC%", false},
      {"utf8mb4_general_ci", "€b", "%b%", true},
  };
  // The first and the last case share collation and pattern. The first has only two of the three
  // bytes of € before its b, and that is enough to make the match fail.
  for (const auto& [collation, tail_text, tail_pattern, matches] : cases) {
    const std::string value = lead + tail_text, pattern = wildcards + tail_pattern;
    std::vector<std::string> bytes;
    // The plan takes the pattern as a list of byte values. The cast matters where char is signed:
    // 0xE2 would come out as -30 instead of 226.
    for (const char byte : pattern) bytes.push_back(std::to_string(static_cast<uint8_t>(byte)));
    const std::string match =
        call("SimpleTextMatch", {text(value)},
             fmt::format(R"("match_text":[{}],"match_type":"MatchNormal","collation":"{}","not":false)",
                         fmt::join(bytes, ","), collation));
    EXPECT_EQ(rows_of(client.run(projection(series(0, 1), "null", json_array({match}), {ColumnType::BOOL}))),
              (Rows{matches ? "true" : "false"}))
        << collation << " " << testing::PrintToString(tail_text) << " like " << testing::PrintToString(tail_pattern);
  }
}

}  // namespace
}  // namespace velmora::test
