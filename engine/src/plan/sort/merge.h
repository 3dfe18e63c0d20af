// Merging sorted runs, and cutting a merge into partitions that workers can do side by side.
#pragma once

#include <span>
#include <vector>

#include "plan/sort/block_mgr.h"
#include "runtime/async.h"

namespace velmora {

class Session;

/// The rows of a run from `start` up to but not including `end`.
struct RunRange {
  const SBlocks* run;
  uint64_t start;
  uint64_t end;
};

/// Ranges that merge into one stretch of an output run, whatever the other partitions hold.
using MergePartition = std::vector<RunRange>;

/// What all merges of one sort have in common. Any number of workers may use it at once.
struct MergeState {
  /// Cuts the merge of two runs into consecutive partitions of `rows` rows, as far as the limit needs them.
  Result<std::vector<MergePartition>> get_partitions(const SBlocks& left, const SBlocks& right, uint64_t rows) const;

  /// Gives the merged rows; of equal ones, those of the later range come first. It stops at the end of the block that
  /// reaches the limit, and fails once the session is cancelled.
  Async<Result<SBlocks>> merge_partition(const MergePartition& partition, BlockMgr& output) const;

  const SortOrder& order;
  uint64_t limit;
  const Session& session;
};

}  // namespace velmora
