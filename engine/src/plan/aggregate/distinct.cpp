/*
 * Computes DISTINCT aggregates by collecting distinct rows first. The constructor gives each such
 * aggregate a set in entries_ and a route to it, and put or put_labelled fills the sets. Then
 * either into_labelled_rows sends them on or into_results aggregates them; both use the sets up,
 * so one of them is called, once and last. Stored rows hold the argument in column 1 and the group
 * columns from 2 on, an order that several methods here rely on.
 */
#include "plan/aggregate/distinct.h"

#include <deque>

#include "scalar/variable.h"

namespace velmora {
namespace {

/// References to the columns of a set's rows that hold these expressions, from `attrno` on.
ExprList stored_columns(ExprList expressions, uint64_t attrno) {
  // From 2 on, two group columns become references to columns 2 and 3, with their types kept.
  for (Expr& expression : expressions) {
    expression = std::make_shared<Variable>(expression->typ(), VarKind::OuterVar, attrno++);
  }
  return expressions;
}

}  // namespace

DistinctAggregates::DistinctAggregates(const AggState& state) : state_(state) {
  for (const Aggregate& aggregate : state.aggregates()) {
    const ScalarAggref& aggref = aggregate->aggref();
    if (!aggref.distinct) continue;
    check(aggref.arguments.size() == 1, "assertion failed: aggref.children.len() == 1");
    // The returned reference is used at once, since a later entry_for can grow entries_ and move
    // its elements.
    entry_for(aggref).routes.push_back(route_of(aggref));
  }
}

bool DistinctAggregates::Entry::serves(uint64_t routing_index) const {
  return std::ranges::find(routes, routing_index, &Route::routing_index) != routes.end();
}

// Finds the aggregate's place in the target list and the number by which its rows are found.
// Before a Final stage these are the same. In a Final stage the second comes from the argument:
// the third target of the Initial stage has position 2 and sends label 3, and the Final aggregate
// refers to that column, whose index is compared with 3 - 1.
DistinctAggregates::Route DistinctAggregates::route_of(const ScalarAggref& aggref) const {
  check(state_.targetlist.has_value(), "a DISTINCT aggregate needs a target list");
  const ExprList& targets = *state_.targetlist;
  const auto target = std::ranges::find_if(targets, [&](const Expr& candidate) { return candidate->equal(aggref); });
  check(target != targets.end(), "the DISTINCT aggregate {} is not a target", aggref.signature);
  const auto position = static_cast<uint64_t>(target - targets.begin());
  if (state_.aggkind != AggSplitKind::Final) return {position, position};

  const auto* column = aggref.arguments.front()->as<Variable>();
  check(column != nullptr, "the argument of a final DISTINCT aggregate must be a column reference");
  return {position, column->index()};
}

DistinctAggregates::Entry& DistinctAggregates::entry_for(const ScalarAggref& aggref) {
  const Expr& argument = aggref.arguments.front();
  const auto collation = aggref.input_collation.empty() ? std::nullopt : aggref.input_collation.front();
  const bool is_final = state_.aggkind == AggSplitKind::Final;
  for (Entry& entry : entries_) {
    // Outside a Final stage, count and sum over the same DISTINCT argument share one set. In a
    // Final stage each keeps its own, because put_labelled gives a block to a single entry.
    if (!is_final && entry.argument->equal(*argument) && entry.collation == collation) return entry;
  }

  ExprList keys{argument};
  CollationNames collations{collation};
  if (state_.group_columns) {
    check(state_.collations.has_value(), "a grouped DISTINCT aggregate needs the collations of the group columns");
    std::ranges::copy(*state_.group_columns, std::back_inserter(keys));
    std::ranges::copy(*state_.collations, std::back_inserter(collations));
  }
  // Rows that reach a Final stage are already laid out as (argument, group columns...), so the
  // keys are read by position instead of computed from the expressions.
  KeyColumns columns(is_final ? stored_columns(std::move(keys), 1) : std::move(keys), collations);
  Deduplication rows(std::move(columns), /*strict_nans=*/1, aggref.distinct_rows);
  return entries_.emplace_back(argument, collation, std::move(rows));
}

Status DistinctAggregates::put(const DataBlock& block) {
  for (Entry& entry : entries_) TRY(entry.rows.put(block));
  return {};
}

Status DistinctAggregates::put_labelled(const DataItem& item) {
  for (Entry& entry : entries_) {
    if (entry.serves(item.value - 1)) return entry.rows.put(item.block);
  }
  panic("no DISTINCT aggregate takes the rows labelled {}", item.value);
}

std::vector<DataItem> DistinctAggregates::into_labelled_rows() && {
  std::vector<DataItem> items;
  for (Entry& entry : entries_) {
    for (const DataBlock& rows : std::move(entry.rows).values()) {
      // A shared set is sent once for each aggregate: with targets at positions 1 and 2, every
      // block goes out twice, labelled 2 and 3.
      for (const Route& route : entry.routes) items.push_back({route.target_position + 1, rows});
    }
  }
  return items;
}

// Describes a plain aggregation over the stored rows: sum(DISTINCT x) grouped by g becomes
// sum(column 1) and any(column 2), grouped by column 2. The target list and HAVING are left out;
// they reach merge_and_get through state_.
AggState DistinctAggregates::make_distinct_final_aggstate(const AggregateFunction& aggregate) const {
  const std::optional<ColumnType> input_type = aggregate.input_type();
  check(input_type.has_value(), "a DISTINCT aggregate needs an argument");
  ScalarAggref aggref = aggregate.aggref();
  // The rows are distinct already and are folded in one step, whatever the stage.
  aggref.distinct = false;
  aggref.split = AggSplitKind::Simple;
  aggref.arguments = {std::make_shared<Variable>(*input_type, VarKind::OuterVar, 1)};
  std::vector<Aggregate> aggs{make_aggfn(aggref)};
  check(aggs.front() != nullptr, "no aggregate has the signature {}", aggref.signature);

  AggState plain{.collations = state_.collations, .numGroups = state_.numGroups};
  if (state_.group_columns) {
    plain.group_columns = stored_columns(*state_.group_columns, 2);
    for (const Expr& column : *plain.group_columns) aggs.push_back(make_any_aggfn(column, aggs.size()));
  }
  plain.aggs = std::move(aggs);
  return plain;
}

Result<DataBlock> DistinctAggregates::into_results(Accumulator* main) && {
  // A deque leaves its elements in place as it grows, so the references given to the accumulators
  // stay valid; it is declared first to outlive them.
  std::deque<AggState> states;
  std::vector<std::unique_ptr<Accumulator>> tables;
  std::vector<uint64_t> routing_indexes;
  for (const Aggregate& aggregate : state_.aggregates()) {
    if (!aggregate->aggref().distinct) continue;
    tables.push_back(std::make_unique<Accumulator>(states.emplace_back(make_distinct_final_aggstate(*aggregate))));
    routing_indexes.push_back(route_of(aggregate->aggref()).routing_index);
  }
  for (Entry& entry : entries_) {
    for (const DataBlock& rows : std::move(entry.rows).values()) {
      for (size_t i = 0; i < tables.size(); ++i) {
        // Tables and routing indexes were filled in step, so `i` means the same aggregate in both.
        // One set can feed several tables.
        if (entry.serves(routing_indexes[i])) TRY(tables[i]->put(rows));
      }
    }
  }
  entries_.clear();
  return Accumulator::merge_and_get(state_, main, tables);
}

}  // namespace velmora
