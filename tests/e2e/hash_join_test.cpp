#include "support/hash_joins.h"
#include "support/matchers.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(HashJoin, SpillsOnlyOnceTheInnerSideOutgrowsItsMemory) {
  const Node node;
  NodeClient client = node.client();
  const auto last_rows = [&](int32_t inner_rows) {
    const std::string outer = series(inner_rows - 1, inner_rows + 1);
    return sorted_rows_of(client.run(hash_join(outer, series(0, inner_rows), {.type = LEFT_JOIN})));
  };
  EXPECT_EQ(last_rows(1001), (Rows{"1000|1000", "1001|NULL"}));
  EXPECT_THAT(node.log(), HasSubstr("worker 3 complete the building of inner buckets!"));
  EXPECT_THAT(node.log(), HasSubstr("waiting for probe barrier, the remain of paricipants = 1"));
  EXPECT_THAT(node.log(), Not(HasSubstr("scale buckets")));

  EXPECT_EQ(last_rows(4'000'001), (Rows{"4000000|4000000", "4000001|NULL"}));
  EXPECT_THAT(node.log(), HasSubstr("scale buckets from 1 to 4"));
  EXPECT_THAT(node.log(), HasSubstr("complete bucket-3!"));
}

TEST(HashJoin, KeysWhoseImagesOutgrowABlockAreAnError) {
  const Node node;
  // A character whose sort key is 18 times that of a letter: 4096 rows of 12000 take 2.4 GB of images.
  std::string text_key;
  for (int i = 0; i < 12'000; ++i) text_key += "\uFDFA";
  const auto keys = [&](int32_t rows) {
    return projection(series(0, rows), "null", json_array({text(text_key)}), {ColumnType::BINARY});
  };
  const HashJoinPlan plan{.outer_keys = {outer_col(1, ColumnType::BINARY)},
                          .inner_keys = {col(1, ColumnType::BINARY)},
                          .collations = {"utf8mb4_0900_as_cs"},
                          .outer_types = {ColumnType::BINARY},
                          .inner_types = {ColumnType::BINARY}};
  EXPECT_THAT(node.client().run(hash_join(keys(1), keys(4096), plan)), FailsWith("the images of a block's texts take"));
}

TEST(HashJoin, APlanCannotNameItsWorkers) {
  const Node node;
  for (const char* tag : {"HJBuilderWorker", "HJProbeWorker"}) {
    for (const char* fields : {R"("worker":0,"state":{})", R"("state":0,"hybrid_hashjoin":0,"collations":0)"}) {
      const std::string worker = fmt::format(R"({{"type":"{}",{}}})", tag, fields);
      EXPECT_THAT(node.client().prepare(task(worker)), FailsWith("This is a dummy deserializer")) << worker;
    }
  }
}

}  // namespace
}  // namespace velmora::test
