// Partitioned tables and the steps that select among their partitions, as the compute node's planner lays them out.
//
// A *level* is one partitioned table; a partition that is partitioned again leads to another level. A step selects
// *bound offsets*, which "indexes" maps to partitions, and those map to the sub-plans of an Append. Nothing is checked
// when the model is read: an index that leads nowhere is a panic of the execution that follows it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "plan/bt_strategy.h"
#include "plan/prune/partition_key.h"
#include "scalar/constant.h"

namespace velmora {

enum class PartitionStrategy : uint8_t { Hash, List, Range };
constexpr auto enum_names(PartitionStrategy) { return std::array<std::string_view, 3>{"Hash", "List", "Range"}; }

enum class PartitionRangeDatumKind : uint8_t { MINVALUE, MAXVALUE, VALUE };
constexpr auto enum_names(PartitionRangeDatumKind) {
  return std::array<std::string_view, 3>{"MINVALUE", "MAXVALUE", "VALUE"};
}

/// One bound, with an entry per key column. Only range levels use the kinds.
struct PartitionBoundInfo {
  static constexpr std::string_view type_name = "PartitionBoundInfo";
  static constexpr auto fields() {
    return std::tuple{field("bound_datum", &PartitionBoundInfo::bound_datum),
                      field("bound_kind", &PartitionBoundInfo::bound_kind)};
  }

  std::vector<Constant> bound_datum;
  std::vector<PartitionRangeDatumKind> bound_kind;
};

/// Offset o stands for the hash remainder o, for the list value of bound o, or for the range just below bound o. A
/// negative partition index means none.
struct PartitionedSchema {
  static constexpr std::string_view type_name = "PartitionedSchema";
  static constexpr auto fields() {
    using Self = PartitionedSchema;
    return std::tuple{field("partattrs", &Self::partattrs),         field("strategy", &Self::strategy),
                      field("bound_info", &Self::bound_info),       field("indexes", &Self::indexes),
                      field("default_index", &Self::default_index), field("null_index", &Self::null_index)};
  }

  uint64_t partattrs = 0;  // the number of key columns
  PartitionStrategy strategy = PartitionStrategy::Hash;
  std::vector<PartitionBoundInfo> bound_info;  // ascending
  std::vector<int32_t> indexes;                // the partition at each offset
  int32_t default_index = -1;
  int32_t null_index = -1;
};

/// Compares the key with values that are computed at each execution.
struct PartitionPruneStepOp {
  static constexpr std::string_view type_name = "PartitionPruneStepOp";
  static constexpr auto fields() {
    using Self = PartitionPruneStepOp;
    return std::tuple{field("step_id", &Self::step_id),         field("strategy", &Self::strategy),
                      field("nullkeys", &Self::nullkeys),       field("exprs", &Self::exprs),
                      field("comparators", &Self::comparators), field("hashers", &Self::hashers)};
  }

  uint64_t step_id = 0;
  BTStrategy strategy = BTStrategy::BTEqual;
  std::vector<uint64_t> nullkeys;  // the key columns that must be NULL
  ExprList exprs;                  // values for the first of the other key columns
  std::vector<std::shared_ptr<const PartitionKeyComparator>> comparators;
  std::vector<std::shared_ptr<const PartitionKeyHasher>> hashers;
};

/// The union or intersection of earlier steps.
struct PartitionPruneStepCombine {
  static constexpr std::string_view type_name = "PartitionPruneStepCombine";
  static constexpr auto fields() {
    using Self = PartitionPruneStepCombine;
    return std::tuple{field("step_id", &Self::step_id), field("union", &Self::is_union),
                      field("source_stepids", &Self::source_stepids)};
  }

  uint64_t step_id = 0;
  bool is_union = false;
  std::vector<uint64_t> source_stepids;  // positions in the list of steps, whatever their step_id
};

using PartitionPruneStep = std::variant<PartitionPruneStepOp, PartitionPruneStepCombine>;

/// {"STEP":{...}} or {"COMBINE":{...}}
template <>
struct json::Codec<PartitionPruneStep> {
  static Status read(const Value& in, PartitionPruneStep& out);
  static void write(Writer& out, const PartitionPruneStep& step);
};

/// One level.
struct LocalPartitionPrune {
  static constexpr std::string_view type_name = "LocalPartitionPrune";
  static constexpr auto fields() {
    using Self = LocalPartitionPrune;
    return std::tuple{field("schema", &Self::schema),
                      field("nparts", &Self::nparts),
                      field("subplan_map", &Self::subplan_map),
                      field("subpart_map", &Self::subpart_map),
                      field("present_parts", &Self::present_parts),
                      field("exec_pruning_steps", &Self::exec_pruning_steps)};
  }

  /// The partitions that the last step selects, or without steps those that are present.
  Result<std::vector<uint64_t>> matching_partitions(const ScalarExecState& state) const;

  std::optional<PartitionedSchema> schema;
  uint64_t nparts = 0;
  std::vector<std::optional<uint64_t>> subplan_map;  // by partition: the sub-plan that scans it, or else
  std::vector<std::optional<uint64_t>> subpart_map;  // the level that divides it further
  std::vector<uint64_t> present_parts;
  std::vector<PartitionPruneStep> exec_pruning_steps;
};

/// The levels of one table, the table itself first.
using PartitionPruneState = std::vector<LocalPartitionPrune>;

struct GlobalPartitionPruneState {
  static constexpr std::string_view type_name = "GlobalPartitionPruneState";
  static constexpr auto fields() {
    return std::tuple{field("other_subplans", &GlobalPartitionPruneState::other_subplans),
                      field("multi_prune_state", &GlobalPartitionPruneState::multi_prune_state)};
  }

  /// The sub-plans that can produce rows for the parameters in `state`. It may name more than those, never fewer.
  Result<std::set<uint64_t>> find_matching_subplans(const ScalarExecState& state) const;

  std::vector<uint64_t> other_subplans;  // always kept
  std::vector<PartitionPruneState> multi_prune_state;
};

}  // namespace velmora
