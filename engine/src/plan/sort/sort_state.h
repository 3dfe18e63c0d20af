// What the node and the workers of one parallel sort share.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "plan/frame/filter_project.h"
#include "plan/sort/merge.h"
#include "task/session.h"

namespace velmora {

/// Worker i touches only entry i of each list, and the node touches the lists only while no worker runs.
struct SortState {
  SortState(std::shared_ptr<const Sort> sort, std::vector<ColumnType> input, uint64_t limit, size_t workers,
            std::shared_ptr<const Session> query)
      : input_types(std::move(input)),
        session(std::move(query)),
        order(std::move(sort)),
        merge{order, limit, *session},
        blkmgrs(workers),
        results(workers) {}

  /// What the blocks to sort must hold, once projected.
  const std::vector<ColumnType> input_types;
  const std::shared_ptr<const Session> session;
  const SortOrder order;
  const MergeState merge;
  std::vector<BlockMgr> blkmgrs;
  std::vector<SBlocks> results;  // the one run of each sort worker, which is empty if it got no rows
};

/// The block to sort: the input block, projected when the sort adjusts its input. Fails unless it holds the types.
Result<DataBlock> sort_input(DataBlock block, const Sort& sort, std::span<const ColumnType> types, ScalarParams params);

/// The work of one global phase. Each worker takes the next partition until none is left.
struct MergePartitions {
  std::vector<SBlocks> runs;  // what the partitions refer to
  std::vector<MergePartition> list;
};

/// By partition, its merged rows.
using MergeResult = std::vector<SBlocks>;

}  // namespace velmora
