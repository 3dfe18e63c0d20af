// The description of one aggregation: what is grouped, what is computed, in which stage, and what is sent on.
#pragma once

#include "plan/aggregate/aggfun.h"
#include "plan/aggregate/keys/key_columns.h"
#include "plan/frame/filter_project.h"

namespace velmora {

struct AggState {
  static constexpr std::string_view type_name = "AggState";
  static constexpr auto fields() {
    return std::tuple{field("group_columns", &AggState::group_columns),
                      field("collations", &AggState::collations),
                      field("aggs", &AggState::aggs),
                      field("targetlist", &AggState::targetlist),
                      field("having", &AggState::having),
                      field("aggkind", &AggState::aggkind),
                      field("numGroups", &AggState::numGroups)};
  }

  /// Panics if there are none.
  std::span<const Aggregate> aggregates() const {
    check(aggs && !aggs->empty(), "an aggregation needs at least one aggregate");
    return *aggs;
  }
  size_t distinct_count() const {
    return std::ranges::count_if(aggregates(), [](const Aggregate& aggregate) { return aggregate->aggref().distinct; });
  }
  KeyColumns group_keys() const { return {group_columns.value_or(ExprList{}), collations.value_or(CollationNames{})}; }

  /// Absent: the whole input is one group, which has a result even without rows.
  std::optional<ExprList> group_columns;
  std::optional<CollationNames> collations;
  std::optional<std::vector<Aggregate>> aggs;
  /// These two see only the aggregates' results, and the parameters. An Initial stage ignores `having`.
  TargetList targetlist;
  Quals having;
  AggSplitKind aggkind = AggSplitKind::Simple;
  /// An estimate.
  uint64_t numGroups = 0;
};

}  // namespace velmora
