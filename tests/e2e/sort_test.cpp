/*
 * Runs merge sorts on a real node and checks the returned rows and, through the node's log, which
 * way the sort went.
 */
#include "support/matchers.h"
#include "support/node.h"
#include "support/sorts.h"

namespace velmora::test {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(Sort, ALimitAboveChoosesTheRoadByTheMemoryBudget) {
  const Node node;
  NodeClient client = node.client();
  const auto third_largest = [&](uint64_t work_mem_bytes) {
    const std::string sorted =
        merge_sort(series(0, 100'000), sort_by({descending(0, ColumnType::INT4)}), work_mem_bytes);
    return rows_of(client.run(limit(sorted, i8(2), i8(1))));
  };
  // Skipping two rows and taking one needs the best three. With a budget of 27 bytes the log shows
  // no local sort; with 26 the same answer comes from local sorts and a merge.
  EXPECT_EQ(third_largest(3 * (5 + 4)), Rows{"99997"});
  EXPECT_THAT(node.log(), Not(HasSubstr("local sort: ")));
  EXPECT_EQ(third_largest(3 * (5 + 4) - 1), Rows{"99997"});
  EXPECT_THAT(node.log(), HasSubstr("local sort: 3, time elapsed: "));
  EXPECT_THAT(node.log(), HasSubstr("global merge of phase 1, time elapsed:"));
}

TEST(Sort, AKeyMaySpanManyThousandBytes) {
  const Node node;
  SortItem text_key = ascending(0, ColumnType::BINARY);
  text_key.prefix_size = 8191;
  const std::string texts = projection(series(0, 3), "null", json_array({text(std::string(9000, 'x')), col(1)}),
                                       {ColumnType::BINARY, ColumnType::INT4});
  // The 9000-byte text is equal in all three rows, so the descending number alone decides their
  // order.
  const std::string sorted = merge_sort(texts, sort_by({text_key, descending(1, ColumnType::INT4)}), 4 << 20,
                                        json_array({col(2), op("Plusi4", {col(2), i4(1)})}));
  EXPECT_EQ(rows_of(node.client().run(sorted)), (Rows{"2|3", "1|2", "0|1"}));
}

}  // namespace
}  // namespace velmora::test
