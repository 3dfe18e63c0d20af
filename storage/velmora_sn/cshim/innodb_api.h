// The parallel reader: one key range of one index, read by several threads.
//
// The range is cut into sub-ranges (partition.h), which go into a queue. Each worker takes one at a time and walks its
// leaves (traversal.h), handing rows to the load callback in batches (thread_ctx.h).
#pragma once

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "cshim/traversal.h"

namespace velmora::storage {

/// Made, set up and run once, on a thread whose current session has the table open.
class ParallelIndexReader {
 public:
  /// The most reader threads at once in the whole process.
  static constexpr size_t MAX_THREADS = 256;

  /// A null name stands for the clustered index. The table's read set chooses the columns. Null, with the reason on
  /// standard error, if there is no such index or it has a virtual column.
  static std::unique_ptr<ParallelIndexReader> open(const TABLE& table, const char* index_name, bool index_only);

  /// A null bound is open. The key images must outlive the reader.
  void set_range_scan(const key_range* start, const key_range* end);
  /// Leaves out the rows up to and including `last`, a unique key of the index that must outlive the reader, in the
  /// order of a range that is read forwards or, if `reverse`, backwards.
  void set_rest_after(const dtuple_t& last, bool reverse);
  void set_load_cb(Parallel_load_fn loader, void* argument);

  /// True on success. A read that is granted one thread or none runs in the calling thread.
  bool run(size_t n_threads);
  dberr_t get_error() const { return m_err; }

  /// Takes up to `n` threads from the process's budget and gives how many.
  static size_t available_threads(size_t n);
  static void release_threads(size_t n);

 private:
  /// A unit of work.
  struct Ctx {
    Range range;
    /// To be cut again instead of read.
    bool split = false;
  };

  ParallelIndexReader(const TABLE& table, DictTableRef dict_table, const dict_index_t& index, bool index_only);

  void setup_ctx(size_t n_threads);
  void split_ctx(const Ctx& ctx);
  void enqueue(Ctx ctx);
  std::optional<Ctx> deque();

  void parallel_read(size_t n_threads);
  void parallel_read_worker(ThreadCtx& thread_ctx) noexcept;
  void work_until_done(ThreadCtx& thread_ctx);
  /// Gives how many contexts it finished.
  size_t drain_queue(Traversal& traversal);
  void set_error(dberr_t error);
  void print_statistics() const;

  static std::atomic<size_t> s_active_threads;

  std::atomic<dberr_t> m_err = DB_SUCCESS;
  DictTableRef table_;
  ScanSource source_;
  RowTemplate template_;
  Range scan_range_;
  Parallel_load_fn loader_ = nullptr;
  void* argument_ = nullptr;

  std::deque<ThreadCtx> thread_ctxs_;
  std::vector<std::future<void>> parallel_threads_;
  /// Starts the workers, and wakes them for new work, for the end and for a failure.
  os_event event_;
  int64_t m_sig_count = event_.reset();

  std::mutex mutex_;
  std::deque<Ctx> ctxs_;
  /// How many contexts were made, and how many are finished. The read is over when the two meet.
  std::atomic<size_t> ctx_id_ = 0;
  std::atomic<size_t> completed_ = 0;
};

}  // namespace velmora::storage
