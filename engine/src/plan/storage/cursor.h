// How scans read the host's tables: two cursor contracts, and the hooks through which a cursor is opened.
//
// A cursor keeps its table lock and its snapshot until it is destroyed. One task uses it at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "column/mutable_column.h"
#include "runtime/channel.h"
#include "task/task_output.h"

namespace velmora {

class Session;

inline constexpr size_t kMaxScanBlockRows = 4096;
inline constexpr size_t kMaxKeyValues = 16;

/// Column names and the types to deliver them in, in output order.
using ReadFields = std::vector<std::pair<std::string, ColumnType>>;

/// Values for the leading columns of an index; an absent one is NULL. More than `kMaxKeyValues` are a panic.
using KeyValues = std::span<const std::optional<Value>>;

/// Where a parallel read delivers its blocks, in no particular order.
struct ScanSink {
  /// Gets data items, and an error item if the read fails. The read stops once the receiver is gone.
  Sender<TaskOutput> sender;
  /// If set, the reader threads pass each block through it, several at once, and send the result unless it has no
  /// rows. A failure ends the read and is its error item.
  std::function<Result<DataBlock>(DataBlock)> transform;
};

class IndexCursor {
 public:
  virtual ~IndexCursor() = default;

  /// How many key columns the index was declared with.
  virtual size_t idx_user_col_num() const = 0;
  /// The declared key columns, then any others that the index holds.
  virtual std::vector<std::string> idx_col_namess() const = 0;

  /// Forgets both bounds, so that the next read covers the whole index.
  virtual void reset_position() = 0;
  // These two append copies of the values to their bound. A new range takes effect at the next read.
  virtual void move_to(KeyValues start, bool inclusive) = 0;
  virtual void set_end_quals(KeyValues end, bool inclusive) = 0;

  virtual Status set_output_cols(const ReadFields& fields) = 0;

  /// Appends the next rows of the range, at most `max_rows`, to one builder per output column, in index order. Gives
  /// how many; fewer than `max_rows` means that the range is exhausted. Runs in the calling thread.
  virtual Result<size_t> read_block(std::span<MutableColumn> builders, size_t max_rows) = 0;
  /// Reads what is left of the range with `parallelism` reader threads: the rows after those that `read_block` gave,
  /// or all of them. Completes when the threads are done.
  virtual Async<> read_stream(uint64_t parallelism, ScanSink sink) = 0;
};

class SeqScanCursor {
 public:
  virtual ~SeqScanCursor() = default;

  virtual Status set_output_cols(const ReadFields& fields) = 0;
  /// Reads the whole table with `parallelism` reader threads, and completes when they are done.
  virtual Async<> read_stream(uint64_t parallelism, ScanSink sink) = 0;
};

// An opener waits for a locked table until the session is cancelled. `snapshot_donor` is the id of the host connection
// whose snapshot the cursor shares, or 0 for a snapshot of its own.
using IndexCursorOpener = std::function<Async<Result<std::unique_ptr<IndexCursor>>>(
    std::shared_ptr<Session> session, std::string schema, std::string table, std::string index, bool index_only,
    uint32_t snapshot_donor)>;
using SeqScanCursorOpener = std::function<Async<Result<std::unique_ptr<SeqScanCursor>>>(
    std::shared_ptr<Session> session, std::string schema, std::string table, uint32_t snapshot_donor)>;

// Empty until the plugin fills them, before any plan runs.
inline IndexCursorOpener INDEX_CURSOR_OPEN;
inline SeqScanCursorOpener SEQSCAN_CURSOR_OPEN;

}  // namespace velmora
