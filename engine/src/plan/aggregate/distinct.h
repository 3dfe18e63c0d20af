// The DISTINCT aggregates of one worker. Each collects the distinct rows (argument, group columns...) of the input, and
// is computed at the end by a second aggregation over those.
//
// An Initial stage sends the rows on instead, labelled with the aggregate's place in the target list, counted from 1.
// That is the column which the Final stage's aggregate names as its argument, and so how the rows find it.
#pragma once

#include <vector>

#include "plan/aggregate/hash_accumulator.h"
#include "plan/aggregate/hash_deduplication.h"
#include "task/task_output.h"

namespace velmora {

class DistinctAggregates {
 public:
  /// Borrows the state. Panics unless every DISTINCT aggregate has one argument and is itself a target.
  explicit DistinctAggregates(const AggState& state);

  bool empty() const { return entries_.empty(); }

  /// Input rows, in an Initial or Simple stage.
  Status put(const DataBlock& block);
  /// Rows from an Initial stage, in a Final one. Panics if no aggregate claims their label.
  Status put_labelled(const DataItem& item);

  /// Ends an Initial stage.
  std::vector<DataItem> into_labelled_rows() &&;
  /// Ends a Final or Simple stage: the results of all groups, with those of `main` for the other aggregates.
  Result<DataBlock> into_results(Accumulator* main) &&;

 private:
  struct Route {
    uint64_t target_position;
    uint64_t routing_index;
  };

  /// One set, shared by the aggregates that have the same argument under the same collation.
  struct Entry {
    bool serves(uint64_t routing_index) const;

    Expr argument;
    std::optional<std::string> collation;
    Deduplication rows;
    std::vector<Route> routes;
  };

  Route route_of(const ScalarAggref& aggref) const;
  Entry& entry_for(const ScalarAggref& aggref);
  AggState make_distinct_final_aggstate(const AggregateFunction& aggregate) const;

  const AggState& state_;
  std::vector<Entry> entries_;
};

}  // namespace velmora
