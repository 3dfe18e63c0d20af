/*
 * Sorts in two kinds of worker task that meet only in the shared state. A LocalSort turns its
 * input into sorted runs, then merges them phase by phase until at most one is left for its entry
 * in the results. GlobalSort tasks draw partitions from a common counter and merge each into its
 * own slot.
 */
#include "plan/sort/workers.h"

#include "base/log.h"
#include "plan/frame/declared_types.h"
#include "plan/sort/sort_buffer.h"
#include "runtime/elapsed.h"
#include "task/context.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::sort::plan"};

/// With the number of workers, this is all the memory that a sort takes, however long its input.
constexpr size_t kRunBytes = 8 << 20;
/// Merging many runs at once rewrites the rows less often; each holds one block in memory meanwhile.
constexpr size_t kMergeWidth = 16;

Async<Result<std::vector<SBlocks>>> make_runs(BlockStream input, const SortState& state, ScalarParams params,
                                              BlockMgr& blocks) {
  const MergeState& sort = state.merge;
  std::vector<SBlocks> runs;
  SortBuffer buffer(sort.order, sort.limit);
  const auto spill = [&] {
    SBlocks& run = runs.emplace_back();
    return buffer.drain(UINT64_MAX, [&](const SortedBlock& block) { return blocks.add(block, run); });
  };
  while (auto block = CO_TRY(co_await input.next())) {
    buffer.add(CO_TRY(sort_input(*std::move(block), sort.order.sort(), state.input_types, params)));
    // Tested after the add, so a run can exceed the bound by what the last block brought.
    if (buffer.bytes() >= kRunBytes) CO_TRY(spill());
  }
  // No run is made from an empty buffer: a worker without input returns an empty list, and its
  // results entry is left alone.
  if (buffer.rows() != 0) CO_TRY(spill());
  co_return runs;
}

Async<Result<std::vector<SBlocks>>> merge_runs(std::span<const SBlocks> runs, const MergeState& sort,
                                               BlockMgr& blocks) {
  blocks.reset();
  // Rounded up, then dealt out in turn to keep the merges even: 17 runs give two merges of 9 and
  // 8, not 16 and 1.
  std::vector<MergePartition> merges((runs.size() + kMergeWidth - 1) / kMergeWidth);
  for (size_t turn = 0; const SBlocks& run : runs) merges[turn++ % merges.size()].push_back({&run, 0, run.count()});
  std::vector<SBlocks> merged;
  merged.reserve(merges.size());
  for (const MergePartition& merge : merges) merged.push_back(CO_TRY(co_await sort.merge_partition(merge, blocks)));
  co_return merged;
}

}  // namespace

Result<DataBlock> sort_input(DataBlock block, const Sort& sort, std::span<const ColumnType> types,
                             ScalarParams params) {
  DataBlock projected = TRY(project(std::move(block), sort.adjusted_input, params));
  TRY(check_declared_types(projected, types, "the input of a MergeSort"));
  return projected;
}

Async<Status> LocalSort::execute(PlanExecuteContext& ctx) const {
  BlockMgr& blocks = state->blkmgrs[part_id];
  auto start = Clock::now();
  auto runs = CO_TRY(co_await make_runs(ctx.take_input(), *state, scalar_params(ctx.params), blocks));
  logger.info("local sort: {}, time elapsed: {} ", part_id, elapsed_since(start));

  // Each phase leaves a sixteenth, rounded up: 300 runs become 19, then 2, then 1. The old runs
  // are replaced only after the merges that point to them are done.
  for (int phase = 1; runs.size() > 1; ++phase) {
    start = Clock::now();
    runs = CO_TRY(co_await merge_runs(runs, state->merge, blocks));
    logger.info("local merge {} of phase {}, time elapsed: {} ", part_id, phase, elapsed_since(start));
  }
  if (!runs.empty()) state->results[part_id] = std::move(runs.front());
  co_return {};
}

Async<Status> GlobalSort::execute(PlanExecuteContext& /*ctx*/) const {
  // The atomic increment gives each index to one worker, so writing the slots needs no lock.
  for (size_t taken = 0; (taken = (*next)++) < partitions->list.size();) {
    (*result)[taken] = CO_TRY(co_await state->merge.merge_partition(partitions->list[taken], state->blkmgrs[id]));
  }
  co_return {};
}

}  // namespace velmora
