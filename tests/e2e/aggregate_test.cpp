/*
 * Aggregations run end to end here in partial, final, partitioned, spilling and simple form, on
 * real nodes. Results are checked as rows, and the nodes' logs show that the intended path was
 * taken. The cases cover states that cross from a peer, a table of groups that must grow, and a
 * plan with no workers.
 */
#include "support/aggregations.h"
#include "support/matchers.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using testing::HasSubstr;

TEST(Aggregate, PartialStatesAndDistinctRowsCrossToAnotherNode) {
  const Node node;
  const Node peer;
  const std::string number = col(2, ColumnType::DECIMAL);
  const Aggregation query{
      .groups = {col(1)},
      .calls = {{"count"}, {"avg", col(1)}, {"sum", number}, {"avg", number}, {"max", number}, {"sum", col(1), true}}};
  const std::string half = constant<ColumnType::DECIMAL>(decimal_bytes("0.5"));
  // The filter leaves the keys 3 and 4, with 10000 rows each.
  const std::string input =
      projection(series(0, 50'000, "Modular"), op("GTi4i4", {col(1), i4(2)}), json_array({col(1), half}));
  // The same partial aggregation runs on the peer and locally, so the final one must merge two
  // states per key: 2 * 10000 rows, and 20000 * 0.5 = 10000 as the sum. The distinct sum stays 3
  // or 4, as equal rows from both nodes count once.
  const std::string plan = query.final(append({motion(peer.url(), query.partial(input)), query.partial(input)}));

  EXPECT_EQ(sorted_rows_of(node.client().run(plan)), (Rows{"3|20000|3|10000|0.5|0.5|3", "4|20000|4|10000|0.5|0.5|4"}));
  EXPECT_THAT(peer.log(), HasSubstr("start partial aggregation worker tasks"));
  EXPECT_THAT(peer.log(), HasSubstr("current hashtable size:2, unsed:0, input groupkeys:"));
}

TEST(Aggregate, TheSpillingNodeGrowsItsBucketsAndLosesNoRow) {
  const Node node;
  const Aggregation query{.groups = {col(1)}, .calls = {{"count"}}};
  const Aggregation totals{.calls = {{"count"}, {"sum", col(1)}}};
  // Every input row is a group of its own, so a lost or doubled row would change the totals:
  // 200000 groups, whose keys add up to 199999 * 200000 / 2 = 19999900000.
  const std::string groups = unique_keys(query.spilling(series(0, 200'000), 1, 100'000), {col(1)});
  EXPECT_EQ(rows_of(node.client().run(totals.simple(groups))), Rows{"200000|19999900000"});
  EXPECT_THAT(node.log(), HasSubstr("scale buckets completed"));
}

TEST(Aggregate, WithoutWorkersTheChildsChannelHasNoRoom) {
  const Node node;
  const Aggregation query{.groups = {col(1)}, .calls = {{"count"}}};
  PlanConfig no_workers = config();
  // The channel's room follows from this number, so 0 fails in all three forms, even for ten rows.
  no_workers.aggregation_concurrency = 0;
  for (const std::string& plan : {query.partial(series(0, 10)), query.partitioned(series(0, 10), {ColumnType::INT4}),
                                  query.spilling(series(0, 10), 2, 1000)}) {
    EXPECT_THAT(node.client().run(plan, no_workers), FailsWith("mpsc bounded channel requires buffer > 0"));
  }
}

}  // namespace
}  // namespace velmora::test
