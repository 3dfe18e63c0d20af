/*
 * Runs the sort node in one of two ways and passes the result on through send, which projects each
 * block. In the parallel way one SortState serves all workers: the local sort fills its results,
 * and the runs are then taken out of it and handed from phase to phase. Each phase plans its
 * partitions on the calling side, lets a group of workers merge them side by side and joins the
 * pieces again by partition number.
 */
#include "plan/sort/merge_sort.h"

#include "base/log.h"
#include "plan/frame/worker_group.h"
#include "plan/sort/topn.h"
#include "plan/sort/workers.h"
#include "runtime/elapsed.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::sort::plan"};
constexpr uint64_t kNoLimit = UINT64_MAX;
constexpr uint64_t kMinPartitionRows = 20480;

// The bytes one cell is taken to fill in memory. BINARY and DECIMAL cells vary in length, so they
// count with a flat guess, and long texts take more than fits_in_memory reckons.
size_t estimated_width(ColumnType type) {
  if (type == ColumnType::BINARY) return 64;
  if (type == ColumnType::DECIMAL) return 16;
  return visit_native(type, []<class T>() { return sizeof(T); });
}

/// Gives the runs of the workers that got rows.
Async<Result<std::vector<SBlocks>>> do_local_sort(const std::shared_ptr<SortState>& state, PlanExecuteContext& ctx) {
  BlockStream input = co_await ctx.start_child(0);
  WorkerGroup workers(ctx);
  for (size_t i = 0; i < state->results.size(); ++i) {
    auto plan = std::make_shared<LocalSort>();
    plan->part_id = i;
    plan->state = state;
    co_await workers.start({.name = fmt::format("Sort worker {}", i), .plan = std::move(plan), .instrumented = false});
  }
  CO_TRY(co_await workers.feed(std::move(input)));
  std::vector<SBlocks> runs = std::move(state->results);
  // An empty run would take part in the pairing for nothing. Without it, four workers of which one
  // got no rows leave three runs, and an input without rows leaves none at all.
  std::erase_if(runs, [](const SBlocks& run) { return run.count() == 0; });
  co_return runs;
}

Async<Result<MergeResult>> merge_side_by_side(const std::shared_ptr<const MergePartitions>& partitions,
                                              const std::shared_ptr<SortState>& state, PlanExecuteContext& ctx) {
  GlobalSort plan;
  plan.state = state;
  plan.partitions = partitions;
  // Each worker gets a copy of the plan, but the copies share this counter and the result through
  // their pointers. Only the id differs between them.
  plan.next = std::make_shared<std::atomic<size_t>>(0);
  plan.result = std::make_shared<MergeResult>(partitions->list.size());

  WorkerGroup workers(ctx);
  // A worker beyond the number of partitions would find nothing to merge, so 8 block managers and
  // 5 partitions make 5 workers.
  for (; plan.id < std::min(state->blkmgrs.size(), partitions->list.size()); ++plan.id) {
    state->blkmgrs[plan.id].reset();
    co_await workers.start({.name = fmt::format("Merge worker {}", plan.id),
                            .plan = std::make_shared<GlobalSort>(plan),
                            .instrumented = false});
  }
  CO_TRY(co_await workers.finish());
  co_return std::move(*plan.result);
}

/// Merges the runs in pairs. One that is left over stays where it is.
Async<Result<std::vector<SBlocks>>> do_global_sort(uint64_t phase, std::vector<SBlocks> runs,
                                                   const std::shared_ptr<SortState>& state, PlanExecuteContext& ctx) {
  auto start = Clock::now();
  const size_t pairs = runs.size() / 2;
  uint64_t rows = 0;
  // A run that is left over is not merged in this phase, so its rows must not enlarge the
  // partitions.
  for (const SBlocks& run : std::span(runs).first(2 * pairs)) rows += run.count();
  // Aims at about two partitions for each block manager, but none planned below the minimum. With
  // 8 managers, 1,000,000 rows give 1,000,000 / 16 + 1 = 62,501 rows a partition; 100,000 rows
  // would give 6,251, so 20,480 is used.
  const uint64_t partition_rows = std::max(kMinPartitionRows, rows / (2 * state->blkmgrs.size()) + 1);

  // The ranges of a partition point to their runs, so the runs must stay in place and alive until
  // the workers are done. The shared object holds both.
  const auto partitions = std::make_shared<MergePartitions>(std::move(runs));
  std::vector<size_t> pair_of_partition;
  for (size_t pair = 0; pair < pairs; ++pair) {
    const SBlocks* both = &partitions->runs[2 * pair];
    std::ranges::move(CO_TRY(state->merge.get_partitions(both[0], both[1], partition_rows)),
                      std::back_inserter(partitions->list));
    // Only the new places are filled with this pair. If pair 0 yields three partitions and pair 1
    // two, the list reads 0, 0, 0, 1, 1.
    pair_of_partition.resize(partitions->list.size(), pair);
  }
  logger.info("global partition of phase {}, time elapsed:{}", phase, elapsed_since(start));

  start = Clock::now();
  const MergeResult pieces = CO_TRY(co_await merge_side_by_side(partitions, state, ctx));
  // Partitions of a pair follow each other in sort order, so appending their pieces by number
  // gives a sorted run. Five runs a to e become e, ab, cd, and the next phase merges e with ab.
  std::vector<SBlocks> merged(pairs);
  for (size_t i = 0; i < pieces.size(); ++i) merged[pair_of_partition[i]].append(pieces[i]);
  // In front, so that it is not left over again and again while the others grow.
  if (partitions->runs.size() % 2 != 0) merged.insert(merged.begin(), std::move(partitions->runs.back()));
  logger.info("global merge of phase {}, time elapsed:{}", phase, elapsed_since(start));
  co_return merged;
}

}  // namespace

Async<Status> MergeSort::execute(PlanExecuteContext& ctx) const {
  const uint64_t limit = ctx.bound.value_or(kNoLimit);
  const bool is_topn = limit != kNoLimit && fits_in_memory(limit, ctx.task);
  co_return co_await (is_topn ? perform_inmem_topn(limit, ctx) : perform_parallel_sort(limit, ctx));
}

std::vector<ColumnType> MergeSort::input_types(const Task& task) const {
  if (!sort_->adjusted_input) return checked_at(task.children, 0)->resultattrs;
  std::vector<ColumnType> types;
  for (const Expr& column : *sort_->adjusted_input) types.push_back(column->typ());
  return types;
}

// Dividing the memory, rather than multiplying the rows, keeps a huge bound from overflowing. With
// an entry of 9 bytes, one column of 8 and 1,000,000 bytes of memory, bounds up to 58,823 fit.
bool MergeSort::fits_in_memory(uint64_t rows, const Task& task) const {
  uint64_t width = sort_->entry_size;
  for (const ColumnType type : input_types(task)) width += estimated_width(type);
  return work_mem_bytes_ / std::max<uint64_t>(width, 1) >= rows;
}

Async<Status> MergeSort::perform_inmem_topn(uint64_t limit, PlanExecuteContext& ctx) const {
  const SortOrder order(sort_);
  TopNSort topn(order, limit);
  const std::vector<ColumnType> types = input_types(ctx.task);
  const BlockStream input = co_await ctx.start_child(0);
  // Nothing can be sent before the input ends, since its last block may hold the very first row.
  while (auto block = CO_TRY(co_await input.next())) {
    topn.add(CO_TRY(sort_input(*std::move(block), *sort_, types, scalar_params(ctx.params))));
  }
  for (SortedBlock& block : topn.finalize()) CO_TRY(co_await send(std::move(block.data), ctx));
  co_return {};
}

Async<Status> MergeSort::perform_parallel_sort(uint64_t limit, PlanExecuteContext& ctx) const {
  const auto state = std::make_shared<SortState>(sort_, input_types(ctx.task), limit,
                                                 worker_count(ctx.config->sort_concurrency), ctx.session);
  std::vector<SBlocks> runs = CO_TRY(co_await do_local_sort(state, ctx));
  // Each phase halves the number of runs, rounded up: 5, 3, 2, 1. A single run skips the loop and
  // is sent as it is.
  for (uint64_t phase = 0; runs.size() > 1; ++phase) {
    runs = CO_TRY(co_await do_global_sort(phase, std::move(runs), state, ctx));
  }
  if (runs.empty()) co_return {};
  for (const SBlocks::Block& block : runs.front().blocks) CO_TRY(co_await send(CO_TRY(block.location.get_data()), ctx));
  co_return {};
}

Async<Status> MergeSort::send(DataBlock block, const PlanExecuteContext& ctx) const {
  CO_TRY(ctx.session->check_canceled());
  const Status sent = co_await ctx.send(CO_TRY(project(std::move(block), target_list_, scalar_params(ctx.params))));
  co_return sent ? sent : fail(report_err(sent.error().to_string()));
}

}  // namespace velmora
