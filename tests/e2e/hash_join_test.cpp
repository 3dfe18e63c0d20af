/*
 * Hash joins are run end to end, from a small one in memory to one that has to split its inner
 * side into more buckets. Other cases stop with an error: key images too large for a block while
 * running, and keys of unequal type or number already at prepare. Rows are compared as sorted
 * text, since workers give them in no fixed order, and the logs tell which path a join took.
 */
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
  // The inner side holds 0 to inner_rows - 1, and the outer side just two numbers, the last of
  // these and the one after it. For 1001 rows that is 1000, which matches, and 1001, which the
  // left join pairs with NULL. The result stays small however large the inner side is.
  const auto last_rows = [&](int32_t inner_rows) {
    const std::string outer = series(inner_rows - 1, inner_rows + 1);
    return sorted_rows_of(client.run(hash_join(outer, series(0, inner_rows), {.type = LEFT_JOIN})));
  };
  EXPECT_EQ(last_rows(1001), (Rows{"1000|1000", "1001|NULL"}));
  EXPECT_THAT(node.log(), HasSubstr("worker 3 complete the building of inner buckets!"));
  EXPECT_THAT(node.log(), HasSubstr("waiting for probe barrier, the remain of paricipants = 1"));
  // This has to be checked before the next join, which writes such lines to the log of the same
  // node.
  EXPECT_THAT(node.log(), Not(HasSubstr("scale buckets")));

  // Four million rows outgrow the memory of one bucket. Buckets count from 0, so bucket-3 is the
  // last of the four.
  EXPECT_EQ(last_rows(4'000'001), (Rows{"4000000|4000000", "4000001|NULL"}));
  EXPECT_THAT(node.log(), HasSubstr("scale buckets from 1 to 4"));
  EXPECT_THAT(node.log(), HasSubstr("complete bucket-3!"));
}

TEST(HashJoin, KeysWhoseImagesOutgrowABlockAreAnError) {
  const Node node;
  // A character whose sort key is 18 times that of a letter: 4096 rows of 12000 take 2.4 GB of images.
  std::string text_key;
  for (int i = 0; i < 12'000; ++i) text_key += "\uFDFA";
  // The texts themselves are far smaller than their images: 12000 characters of 3 bytes are 36000
  // bytes, or about 147 MB for 4096 rows.
  const auto keys = [&](int32_t rows) {
    return projection(series(0, rows), "null", json_array({text(text_key)}), {ColumnType::BINARY});
  };
  // The collation is what makes the join compare images of the texts instead of their bytes.
  const HashJoinPlan plan{.outer_keys = {outer_col(1, ColumnType::BINARY)},
                          .inner_keys = {col(1, ColumnType::BINARY)},
                          .collations = {"utf8mb4_0900_as_cs"},
                          .outer_types = {ColumnType::BINARY},
                          .inner_types = {ColumnType::BINARY}};
  // One outer row keeps that side small, so the error can only come from the inner block of 4096
  // rows.
  EXPECT_THAT(node.client().run(hash_join(keys(1), keys(4096), plan)), FailsWith("the images of a block's texts take"));
}

TEST(HashJoin, KeysThatCannotMatchByTheirBytesAreRefusedAtPrepare) {
  using enum ColumnType;
  const Node node;
  NodeClient client = node.client();
  // Both inputs are the same plain series in each case. Only the keys and the declared types vary,
  // which is enough because these plans are prepared and never run.
  const auto join = [](JsonList outer_keys, JsonList inner_keys, std::vector<ColumnType> outer_types,
                       std::vector<ColumnType> inner_types, JoinType type = INNER_JOIN) {
    return hash_join(series(0, 2), series(0, 2),
                     {.type = type,
                      .outer_keys = std::move(outer_keys),
                      .inner_keys = std::move(inner_keys),
                      .outer_types = std::move(outer_types),
                      .inner_types = std::move(inner_types)});
  };
  // In the messages the hash clauses are the inner keys and the probe clauses the outer keys.
  // Clauses count from 1: where the first pair agrees on INT4 and the second sets a constant INT8
  // against INT4, clause 2 is named. A differing number of keys is refused in both directions, and
  // so is a join with none.
  const struct {
    std::string plan;
    const char* error;
  } refused[] = {
      {join({outer_col(1, INT8)}, {col(1, INT4)}, {INT8}, {INT4}),
       "hash clause 1 gives INT4 but probe clause 1 gives INT8"},
      {join({outer_col(1, DATE)}, {col(1, INT4)}, {DATE}, {INT4}, LEFT_JOIN),
       "hash clause 1 gives INT4 but probe clause 1 gives DATE"},
      {join({outer_col(1, FLOAT8)}, {col(1, INT8)}, {FLOAT8}, {INT8}, ANTI_JOIN),
       "hash clause 1 gives INT8 but probe clause 1 gives FLOAT8"},
      {join({outer_col(1), outer_col(2)}, {col(1), i8(2)}, {INT4, INT4}, {INT4}),
       "hash clause 2 gives INT8 but probe clause 2 gives INT4"},
      {join({outer_col(1, BINARY)}, {col(1, BINARY), col(2, BINARY)}, {BINARY}, {BINARY, BINARY}),
       "2 hash clauses but 1 probe clauses"},
      {join({outer_col(1), outer_col(2)}, {col(1)}, {INT4, INT4}, {INT4}, SEMI_JOIN),
       "1 hash clauses but 2 probe clauses"},
      {join({}, {}, {INT4}, {INT4}), "a hash join needs at least one key"},
  };
  for (const auto& [plan, error] : refused) {
    // The refusal must come from prepare, before a row is read, and must not depend on the join
    // type.
    EXPECT_THAT(client.prepare(plan), FailsWith(error)) << plan;
  }

  // Equal types, and so equal images, still join: here an INT4 and a computed DATE.
  const auto with_dates = [](int32_t from, int32_t to) {
    const std::string day = op("PlusDateDays", {constant<DATE>(0), col(1)});
    return projection(series(from, to), "null", json_array({col(1), day}), {INT4, DATE});
  };
  // The sides hold 0 to 2 and 1 to 3, so 1 and 2 meet. The dates are computed from the same
  // numbers and agree whenever these do.
  EXPECT_EQ(sorted_rows_of(client.run(hash_join(with_dates(0, 3), with_dates(1, 4),
                                                {.outer_keys = {outer_col(1), outer_col(2, DATE)},
                                                 .inner_keys = {col(1), col(2, DATE)},
                                                 .target_list = json_array({outer_col(1), col(2, DATE)}),
                                                 .outer_types = {INT4, DATE},
                                                 .inner_types = {INT4, DATE}}))),
            (Rows{"1|1", "2|2"}));
}

// The worker types have names in the plan format, yet a plan that uses one must be refused,
// because workers carry state that only a running join can supply.
TEST(HashJoin, APlanCannotNameItsWorkers) {
  const Node node;
  for (const char* tag : {"HJBuilderWorker", "HJProbeWorker"}) {
    // Each tag is tried with both sets of fields, so the refusal does not hang on the fields being
    // wrong for the type.
    for (const char* fields : {R"("worker":0,"state":{})", R"("state":0,"hybrid_hashjoin":0,"collations":0)"}) {
      // Doubled braces become single ones, which gives
      // {"type":"HJBuilderWorker","worker":0,"state":{}} for the first pair.
      const std::string worker = fmt::format(R"({{"type":"{}",{}}})", tag, fields);
      EXPECT_THAT(node.client().prepare(task(worker)), FailsWith("This is a dummy deserializer")) << worker;
    }
  }
}

}  // namespace
}  // namespace velmora::test
