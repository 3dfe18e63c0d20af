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
  EXPECT_EQ(third_largest(3 * (5 + 4)), Rows{"99997"});
  EXPECT_THAT(node.log(), Not(HasSubstr("local sort: ")));
  EXPECT_EQ(third_largest(3 * (5 + 4) - 1), Rows{"99997"});
  EXPECT_THAT(node.log(), HasSubstr("local sort: 3, time elapsed: "));
  EXPECT_THAT(node.log(), HasSubstr("global merge of phase 1, time elapsed:"));
}

}  // namespace
}  // namespace velmora::test
