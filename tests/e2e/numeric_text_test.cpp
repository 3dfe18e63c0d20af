#include "support/matchers.h"
#include "support/node.h"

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

}  // namespace
}  // namespace velmora::test
