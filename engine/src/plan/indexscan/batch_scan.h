// An index scan as the inner side of one batch of a nested loop. It looks up one outer row after another, and gathers
// the inner rows of many in a chunk, over which the scan's expressions run once.
#pragma once

#include "plan/indexscan/batch_arguments.h"
#include "plan/indexscan/index_scan.h"
#include "plan/indexscan/range_reader.h"
#include "plan/nestloop/result_tool.h"

namespace velmora {

/// Borrows all that it is made from.
class BatchScan {
 public:
  BatchScan(const IndexScan& node, IndexCursor& cursor, const NLJoinBatch& batch, const PlanExecuteContext& ctx);
  BatchScan(const BatchScan&) = delete;

  /// Goes on to the key ranges of this outer row. The chunk stays.
  Status begin_outer_row(uint32_t row);
  /// Adds up to `max_rows` inner rows of the current outer row to the chunk, and gives how many: 0 at their end.
  Result<size_t> read(size_t max_rows);

  bool has_quals() const { return node_.quals().has_value(); }
  bool is_chunk_full() const { return outer_index_.size() > kMaxScanBlockRows; }
  /// Empties the chunk, and gives those of its rows that pass the scan's quals, through its target list.
  Result<CandidatePairs> take_chunk();
  void discard_chunk() { take_rows(); }

 private:
  CandidatePairs take_rows();
  Status batch_project(CandidatePairs& pairs);

  const IndexScan& node_;
  const NestParamValues nest_values_;
  BatchArguments arguments_;
  TaskParams chunk_params_;
  RangeReader reader_;
  Scope scope_;  // of the current outer row
  uint32_t outer_row_ = 0;
  std::vector<uint32_t> outer_index_;  // the outer row of each row in the chunk
};

}  // namespace velmora
