// Running one pruning step on one level.
#pragma once

#include <span>

#include "plan/prune/model.h"

namespace velmora {

struct PruneStepResult {
  std::vector<uint64_t> offsets;  // ascending, each once
  bool with_default = false;      // the default partition may hold matching rows
  bool with_null = false;         // so may the partition of NULL keys
};

Result<PruneStepResult> run_step(const PartitionPruneStepOp& step, const PartitionedSchema& schema,
                                 const ScalarExecState& state);

PruneStepResult run_step(const PartitionPruneStepCombine& step, const PartitionedSchema& schema,
                         std::span<const PruneStepResult> earlier);

}  // namespace velmora
