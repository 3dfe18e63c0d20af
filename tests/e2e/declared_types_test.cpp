/*
 * Plans here declare column types that their inputs do not deliver, and the node must answer with
 * an error that names the column, the operator and both types. The wrong blocks come from a
 * projection whose declared types are free of its targets. Hash joins, sorts, aggregations and a
 * Motion each get such a block, and a last sort with true types shows that the same input is
 * otherwise fine.
 */
#include "support/aggregations.h"
#include "support/hash_joins.h"
#include "support/matchers.h"
#include "support/node.h"
#include "support/sorts.h"

namespace velmora::test {
namespace {

using enum ColumnType;

/// A task that sends the numbers 0 to 2 as the first column but declares its columns to be of these types.
std::string mislabelled(const std::vector<ColumnType>& types, const JsonList& targets = {col(1)}) {
  // The types go into the plan as given and are not derived from the targets, so a test can make
  // the two disagree. The first "null" stands for no filter.
  return projection(series(0, 3), "null", json_array(targets), types);
}

TEST(DeclaredTypes, ANodeRefusesABlockWhoseTypesItsInputDoesNotDeclare) {
  const Node node;
  const Node peer;
  // A text constant arrives as BINARY, whatever its characters look like, so it does not pass for
  // the declared DECIMAL.
  const std::string text_column = mislabelled({DECIMAL}, {text("1234")});
  const std::string day = op("PlusDateDays", {constant<DATE>(0), col(1)});
  const Sort by_number = sort_by({ascending(0, INT4)});
  const Aggregation count{.groups = {col(1, INT8)}, .calls = {{"count"}}};

  std::vector<std::pair<std::string, std::string>> cases;
  // One batch and eight batches must give the same errors, for the outer and for the inner input.
  for (const int32_t num_batches : {1, 8}) {
    cases.emplace_back(hash_join(text_column, series(0, 3), {.outer_types = {DECIMAL}, .num_batches = num_batches}),
                       "column 1 of the outer input of a HashJoin is declared DECIMAL, but a block of it holds BINARY");
    cases.emplace_back(hash_join(series(0, 3), series(0, 3), {.inner_types = {DATE}, .num_batches = num_batches}),
                       "column 1 of the inner input of a HashJoin is declared DATE, but a block of it holds INT4");
  }
  const std::string sort_error = "column 2 of the input of a MergeSort is declared INT4, but a block of it holds DATE";
  // Column 1 is honest and is the sort key. The error must therefore name column 2, which the sort
  // only carries along.
  cases.emplace_back(merge_sort(mislabelled({INT4, INT4}, {col(1), day}), by_number), sort_error);
  // A limit above the sort must not hide the error, although it asks for a single row.
  cases.emplace_back(limit(merge_sort(mislabelled({INT4, INT4}, {col(1), day}), by_number), "null", i8(1)), sort_error);
  // Here the number of columns differs, which is reported instead of a type.
  cases.emplace_back(merge_sort(mislabelled({INT4}, {col(1), day}), by_number),
                     "the input of a MergeSort is declared with 1 columns, but a block of it has 2");
  const std::string aggregation_error =
      "column 1 of the input of an aggregation is declared INT8, but a block of it holds INT4";
  cases.emplace_back(count.partitioned(series(0, 3), {INT8}), aggregation_error);
  cases.emplace_back(count.spilling(mislabelled({INT8}), 2, 1000), aggregation_error);
  // The peer sends INT4 where DATE is declared, and the receiving side names the Motion's peer as
  // the source.
  cases.emplace_back(motion(peer.url(), mislabelled({DATE})),
                     "column 1 of the output of a Motion's peer is declared DATE, but a block of it holds INT4");

  for (const auto& [plan, error] : cases) EXPECT_THAT(node.client().run(plan), FailsWith(error)) << plan;
  // With the true types the same sort succeeds. Days print as their numbers, so both columns look
  // alike.
  EXPECT_EQ(sorted_rows_of(node.client().run(merge_sort(mislabelled({INT4, DATE}, {col(1), day}), by_number))),
            (Rows{"0|0", "1|1", "2|2"}));
}

}  // namespace
}  // namespace velmora::test
