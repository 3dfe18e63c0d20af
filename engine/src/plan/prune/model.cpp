/*
 * Finds the sub-plans that must run for the current parameters. Each table is walked from its
 * first level down: a level runs its steps, turns the last step's bound offsets into partitions,
 * and follows each partition to a sub-plan to collect or to a further level. All tables add to one
 * set, so repeated sub-plans merge. The codec reads and writes the two kinds of step as JSON
 * variants.
 */
#include "plan/prune/model.h"

#include "base/panic.h"
#include "plan/prune/steps.h"

namespace velmora {
namespace {

// The order must follow the alternatives of the variant, since both reading and writing use the
// position here as the variant index.
constexpr std::array<std::string_view, 2> kStepNames = {"STEP", "COMBINE"};

/// Walks down the levels of one table. Each is pruned at most once, however many partitions lead to it.
class LevelWalk {
 public:
  LevelWalk(const PartitionPruneState& levels, const ScalarExecState& state, std::set<uint64_t>& subplans)
      : levels_(levels), state_(state), subplans_(subplans), finished_(levels.size()) {}

  Status find_matching_subplans_recurse(uint64_t position, size_t depth) {
    const LocalPartitionPrune& level = checked_at(levels_, position);
    if (finished_[position]) return {};
    // Only levels that form a cycle lead deeper than there are levels.
    if (depth > std::min(levels_.size(), kMaxDepth)) panic_unreachable();

    for (const uint64_t partition : TRY(level.matching_partitions(state_))) {
      if (const auto subplan = checked_at(level.subplan_map, partition)) {
        subplans_.insert(*subplan);
      } else if (const auto below = checked_at(level.subpart_map, partition)) {
        TRY(find_matching_subplans_recurse(*below, depth + 1));
      }
    }
    // Set only after the levels below are done, so a cycle never meets a finished level and runs
    // into the depth limit instead: two levels that name each other panic at depth 3.
    finished_[position] = true;
    return {};
  }

 private:
  static constexpr size_t kMaxDepth = 256;  // far beyond any table, and well within the stack

  const PartitionPruneState& levels_;
  const ScalarExecState& state_;
  std::set<uint64_t>& subplans_;
  std::vector<bool> finished_;
};

std::vector<uint64_t> partitions_of(const PruneStepResult& result, const PartitionedSchema& schema) {
  std::vector<uint64_t> partitions;
  const auto add = [&](int32_t partition) {
    if (partition >= 0) partitions.push_back(partition);
  };
  bool scan_default = result.with_default;
  for (const uint64_t offset : result.offsets) {
    const int32_t partition = checked_at(schema.indexes, offset);
    // With indexes {0, -1, 2}, default partition 3 and offsets {1, 2}, offset 1 has no partition
    // of its own and asks for the default, so the result is {2, 3}.
    scan_default |= partition < 0;
    add(partition);
  }
  if (scan_default) add(schema.default_index);
  if (result.with_null) add(schema.null_index);
  return partitions;
}

}  // namespace

Status json::Codec<PartitionPruneStep>::read(const Value& in, PartitionPruneStep& out) {
  const Variant variant = TRY(read_variant(in, kStepNames));
  const Value& payload = *TRY(variant.require_payload());
  return variant.index == 0 ? json::read(payload, out.emplace<0>()) : json::read(payload, out.emplace<1>());
}

void json::Codec<PartitionPruneStep>::write(Writer& out, const PartitionPruneStep& step) {
  out.begin_variant(kStepNames[step.index()]);
  std::visit([&](const auto& payload) { json::write(out, payload); }, step);
  out.end_variant();
}

Result<std::vector<uint64_t>> LocalPartitionPrune::matching_partitions(const ScalarExecState& state) const {
  if (exec_pruning_steps.empty()) return present_parts;
  check(schema.has_value(), "a level with pruning steps has no schema");
  std::vector<PruneStepResult> results;
  for (const PartitionPruneStep& step : exec_pruning_steps) {
    const auto* comparison = std::get_if<PartitionPruneStepOp>(&step);
    // At this point `results` holds the earlier steps only, at their positions in the list, so a
    // combination cannot draw on itself or on a later step.
    results.push_back(comparison != nullptr ? TRY(run_step(*comparison, *schema, state))
                                            : run_step(std::get<PartitionPruneStepCombine>(step), *schema, results));
  }
  return partitions_of(results.back(), *schema);
}

Result<std::set<uint64_t>> GlobalPartitionPruneState::find_matching_subplans(const ScalarExecState& state) const {
  std::set<uint64_t> subplans(other_subplans.begin(), other_subplans.end());
  for (const PartitionPruneState& levels : multi_prune_state) {
    TRY(LevelWalk(levels, state, subplans).find_matching_subplans_recurse(0, 1));
  }
  return subplans;
}

}  // namespace velmora
