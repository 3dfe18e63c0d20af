/*
 * Reads one key range of an index with several threads that share a queue of sub-ranges. `open`
 * picks the index, the setters fix range and callback before `run`, and `run` cuts the range,
 * starts the workers and waits for them. A context marked for splitting puts smaller ones back in
 * the queue instead of being read. Once `m_err` is set, no worker takes further work, and `event_`
 * wakes those that sleep.
 */
#include "cshim/innodb_api.h"

#include <algorithm>
#include <cstdio>
#include <shared_mutex>

#include "cshim/thread_pool.h"
#include "host/table.h"

namespace velmora::storage {
namespace {

// In the clustered index a virtual column matters only if it is in the read set; in a secondary
// index its mere presence rules the scan out.
bool reads_virtual_column(const TABLE& table, const dict_index_t& index) {
  return std::ranges::any_of(index.leaf.fields(), [&](const RecordField& field) {
    return field.column->is_virtual && (!index.is_clustered || table.read_set.contains(field.col_no));
  });
}

}  // namespace

std::atomic<size_t> ParallelIndexReader::s_active_threads = 0;

std::unique_ptr<ParallelIndexReader> ParallelIndexReader::open(const TABLE& table, const char* index_name,
                                                               bool index_only) {
  DictTableRef dict_table = dd_table_open_on_name(table.s->name);
  const dict_index_t* index = nullptr;
  if (dict_table) index = index_name ? dict_table->find_index(index_name) : &dict_table->clustered_index();
  if (!index) {
    std::fprintf(stderr, "Cannot find a index \"%s\".", index_name ? index_name : "");
    return nullptr;
  }
  if (reads_virtual_column(table, *index)) {
    std::fputs("Cannot do parallel scan on index with virtual field\n", stderr);
    return nullptr;
  }
  return std::unique_ptr<ParallelIndexReader>(
      new ParallelIndexReader(table, std::move(dict_table), *index, index_only));
}

ParallelIndexReader::ParallelIndexReader(const TABLE& table, DictTableRef dict_table, const dict_index_t& index,
                                         bool index_only)
    : table_(std::move(dict_table)),
      source_{.index = index, .index_only = index_only, .trx = thd_to_trx(current_thd()), .error = m_err},
      template_(build_template(table, index_only ? index.leaf : table_->clustered_index().leaf)) {
  // Both bounds must exist even when open, because partitioning dereferences them.
  set_range_scan(nullptr, nullptr);
}

void ParallelIndexReader::set_range_scan(const key_range* start, const key_range* end) {
  const auto bound = [&](const key_range* image) {
    if (!image) return std::make_shared<Iter>();
    const KEY& key = *std::ranges::find(table_->keys, &source_.index, &KEY::index);
    return std::make_shared<Iter>(key, *image, image->flag != HA_READ_AFTER_KEY && image->flag != HA_READ_BEFORE_KEY);
  };
  scan_range_ = {bound(start), bound(end)};
}

// Replaces one bound, so it must follow `set_range_scan`, which sets both. With keys 1 to 100 and
// a `last` of 40, a forward read keeps 41 to 100 and a reverse one 1 to 39.
void ParallelIndexReader::set_rest_after(const dtuple_t& last, bool reverse) {
  (reverse ? scan_range_.end : scan_range_.start) = std::make_shared<Iter>(last, false);
}

void ParallelIndexReader::set_load_cb(Parallel_load_fn loader, void* argument) {
  loader_ = loader;
  argument_ = argument;
}

size_t ParallelIndexReader::available_threads(size_t n) {
  size_t active = s_active_threads;
  size_t granted = 0;
  do {
    // A failed exchange reloads `active`, so the grant is worked out anew. With 250 threads
    // active, a request for 8 gets 6.
    granted = std::min(n, MAX_THREADS - active);
  } while (!s_active_threads.compare_exchange_weak(active, active + granted));
  return granted;
}

void ParallelIndexReader::release_threads(size_t n) { s_active_threads -= n; }

bool ParallelIndexReader::run(size_t n_threads) {
  size_t granted = available_threads(n_threads);
  // From here on 0 means that the calling thread reads, so a lone grant goes back at once and the
  // release at the end subtracts nothing.
  if (granted == 1) release_threads(std::exchange(granted, 0));

  // Held for the workers too: while no page splits, every sub-range stays where it was cut.
  const std::shared_lock index_s_lock(source_.index.lock);
  try {
    setup_ctx(granted);
    parallel_read(granted);
  } catch (const std::exception&) {
    // `submit` can throw when some workers are already waiting for their start signal. `set_error`
    // gives it, so that the wait below ends.
    set_error(DB_OUT_OF_MEMORY);
  }
  for (const std::future<void>& worker : parallel_threads_) worker.wait();
  if (granted > 1) print_statistics();
  release_threads(granted);
  return m_err == DB_SUCCESS;
}

void ParallelIndexReader::setup_ctx(size_t n_threads) {
  std::vector<Range> ranges = partition_range(source_.index, scan_range_, 0, n_threads);
  // What is left after the last full round would keep a few threads busy and the others idle, so it is cut finer.
  const size_t split_point = n_threads == 0 ? ranges.size() : ranges.size() / n_threads * n_threads;
  for (size_t i = 0; i < ranges.size(); ++i) enqueue({std::move(ranges[i]), i >= split_point});
}

void ParallelIndexReader::split_ctx(const Ctx& ctx) {
  for (Range& range : partition_range(source_.index, ctx.range, 1, thread_ctxs_.size())) enqueue({std::move(range)});
  event_.set();
}

void ParallelIndexReader::enqueue(Ctx ctx) {
  std::lock_guard lock(mutex_);
  ctxs_.push_back(std::move(ctx));
  // Counted under the same lock as the push, so no worker can take and finish a context before it
  // is counted.
  ++ctx_id_;
}

std::optional<ParallelIndexReader::Ctx> ParallelIndexReader::deque() {
  std::lock_guard lock(mutex_);
  if (ctxs_.empty()) return std::nullopt;
  Ctx ctx = std::move(ctxs_.front());
  ctxs_.pop_front();
  return ctx;
}

void ParallelIndexReader::parallel_read(size_t n_threads) {
  for (size_t id = 0; id < std::max<size_t>(n_threads, 1); ++id) {
    thread_ctxs_.emplace_back(id, template_, loader_, argument_);
  }
  if (n_threads == 0) return parallel_read_worker(thread_ctxs_.front());

  // With the room reserved, `push_back` cannot throw and lose the future of a running worker,
  // which `run` must wait for.
  parallel_threads_.reserve(n_threads);
  for (ThreadCtx& thread_ctx : thread_ctxs_) {
    parallel_threads_.push_back(ThreadPool::get_instance().submit([this, &thread_ctx] {
      event_.wait(m_sig_count);
      parallel_read_worker(thread_ctx);
    }));
  }
  event_.set();
}

void ParallelIndexReader::parallel_read_worker(ThreadCtx& thread_ctx) noexcept {
  try {
    // A grant of 1 was turned into 0, so a single context means the calling thread, which already
    // has a session.
    const bool is_synchronous = thread_ctxs_.size() == 1;
    const LentSession session(is_synchronous ? nullptr : CommonApi::create_thd());
    if (!is_synchronous && !session) return set_error(DB_OUT_OF_MEMORY);
    work_until_done(thread_ctx);
    // Rows short of a full batch are still waiting here once the queue is done.
    if (m_err == DB_SUCCESS) set_error(thread_ctx.send_batch());
  } catch (const std::bad_alloc&) {
    set_error(DB_OUT_OF_MEMORY);
  } catch (...) {
    set_error(DB_ERROR);
  }
}

void ParallelIndexReader::work_until_done(ThreadCtx& thread_ctx) {
  Traversal traversal(source_, thread_ctx);
  while (true) {
    // Reset before the look at the queue, so that work that arrives in between ends the wait.
    const int64_t sig_count = event_.reset();
    // A split enqueues its parts before it counts as finished itself, so the two counters cannot
    // meet while parts are outstanding.
    const size_t completed = completed_ += drain_queue(traversal);
    if (m_err != DB_SUCCESS || completed == ctx_id_) return event_.set();
    event_.wait(sig_count);
  }
}

size_t ParallelIndexReader::drain_queue(Traversal& traversal) {
  size_t finished = 0;
  for (std::optional<Ctx> ctx; m_err == DB_SUCCESS && (ctx = deque()); ++finished) {
    ctx->split ? split_ctx(*ctx) : set_error(traversal.traverse(ctx->range));
    if (source_.trx && trx_is_interrupted(*source_.trx)) set_error(DB_INTERRUPTED);
  }
  return finished;
}

/// DB_SUCCESS changes nothing.
void ParallelIndexReader::set_error(dberr_t error) {
  if (error == DB_SUCCESS) return;
  // Stored before the event is set, so that a woken worker sees it. A later error replaces an
  // earlier one.
  m_err = error;
  event_.set();
}

void ParallelIndexReader::print_statistics() const {
  // Keeps the lines of one read together when other threads print too.
  flockfile(stdout);
  for (const ThreadCtx& ctx : thread_ctxs_) std::printf("thread(%zu) read tuples: %zu\n", ctx.id(), ctx.n_read());
  std::fflush(stdout);
  funlockfile(stdout);
}

}  // namespace velmora::storage
