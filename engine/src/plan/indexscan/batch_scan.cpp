/*
 * Collects the inner rows of successive outer rows in one chunk, with a parallel list naming the
 * outer row of each. `begin_outer_row` sets the key ranges, `read` extends both lists, and
 * `take_chunk` empties them and runs quals and target list over the whole chunk.
 */
#include "plan/indexscan/batch_scan.h"

namespace velmora {

BatchScan::BatchScan(const IndexScan& node, IndexCursor& cursor, const NLJoinBatch& batch,
                     const PlanExecuteContext& ctx)
    : node_(node),
      nest_values_(batch.eval_nest_params(ctx.params)),
      arguments_(nest_values_, batch.outer.num_rows(), ctx.params),
      chunk_params_(ctx.params),
      reader_(cursor, node.read_fields(), *ctx.session) {}

Status BatchScan::begin_outer_row(uint32_t row) {
  outer_row_ = row;
  ScanRanges& ranges = reader_.restart();
  if (!node_.scankeys()) return {};
  // Holds key values of the current outer row only, so it is emptied before the next ones are
  // evaluated.
  scope_.reset();
  const auto argument = [this](const ScalarNode& node) { return arguments_.value(node, outer_row_, scope_); };
  return node_.scankeys()->eval_scan_ranges(argument, scope_, ranges);
}

Result<size_t> BatchScan::read(size_t max_rows) {
  const size_t rows = TRY(reader_.read(max_rows));
  // Reading 3 rows for outer row 5 appends 5, 5, 5, which keeps the list in step with the block.
  outer_index_.insert(outer_index_.end(), rows, outer_row_);
  return rows;
}

Result<CandidatePairs> BatchScan::take_chunk() {
  CandidatePairs pairs = take_rows();
  if (pairs.inner.num_rows() != 0) TRY(batch_project(pairs));
  // A block without columns has no rows, however many were read for it.
  return pairs.inner.num_rows() != 0 ? std::move(pairs) : CandidatePairs();
}

CandidatePairs BatchScan::take_rows() {
  CandidatePairs pairs{outer_index_, reader_.take_block()};
  outer_index_.clear();
  return pairs;
}

Status BatchScan::batch_project(CandidatePairs& pairs) {
  // Must be called anew after a shrink, as the parameter columns follow `outer_index`: if {0, 0,
  // 2} shrinks to {0, 2}, the target list needs columns of two rows.
  const auto params_of_pairs = [&] {
    nest_values_.bind_param_columns(pairs.outer_index, chunk_params_.exec_params);
    return scalar_params(chunk_params_);
  };
  if (node_.quals()) {
    pairs.shrink(TRY(select_rows(**node_.quals(), ScalarExecState(SlotColumns{pairs.inner}, params_of_pairs()))));
  }
  if (node_.targetlist()) pairs.inner = TRY(project(std::move(pairs.inner), node_.targetlist(), params_of_pairs()));
  return {};
}

}  // namespace velmora
