#include "support/matchers.h"
#include "support/node.h"
#include "support/sorts.h"

namespace velmora::test {
namespace {

std::string number(std::string_view text) { return constant<ColumnType::DECIMAL>(decimal_bytes(text)); }

TEST(NumericAndText, ComputeInAFragmentOverGrpc) {
  Node node;
  NodeClient client = node.client();
  const std::string n = call("DecimalFromInt4", {col(1)}, R"("typ":"DECIMAL")");
  const std::string inverse = call("DecimalDiv", {number("1"), n});
  const std::string tail = call("SubString", {text("Crème  "), col(1)});
  const std::string word = call("StringTrim", {tail, text(" ")}, R"("doltrim":false,"dortrim":true)");
  const std::string targets = json_array({
      call("DecimalSub", {call("DecimalMul", {n, number("2500.00")}), number("0.05")}),
      inverse,
      word,
      call("TextEqr", {word, text("EME")}, R"("typ":"BOOL","collation":"utf8mb4_0900_ai_ci")"),
      call("SimpleTextMatch", {word},
           R"("match_text":[95,69,37],"match_type":"MatchNormal","collation":"utf8mb4_general_ci","not":false)"),
  });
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
  const std::string broken =
      "\xC3"
      "0";
  const std::string texts = case_when(
      BINARY, {op("EQi4i4", {col(1), i4(0)}), text(broken), op("EQi4i4", {col(1), i4(1)}), text("€Z"), text("a")});
  for (const char* collation : {"utf8mb4_bin", "utf8mb4_0900_bin", "utf8_bin"}) {
    const std::string fields = fmt::format(R"("typ":"BOOL","collation":"{}")", collation);
    const std::string targets = json_array(
        {col(1), texts, call("TextLT", {texts, text(broken)}, fields), call("TextLT", {text("€Z"), texts}, fields),
         call("BpcharGT", {texts, call("SubString", {text("x€Z"), i4(2)})}, fields)});
    for (const size_t prefix_size : {2, 12}) {
      SortItem key = ascending(1, BINARY, collation);
      key.prefix_size = prefix_size;
      const std::string sorted =
          merge_sort(projection(series(0, 3), "null", targets, {INT4, BINARY, BOOL, BOOL, BOOL}), sort_by({key}));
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

}  // namespace
}  // namespace velmora::test
