// Turning the batches of a parallel read into blocks, on the reader threads.
#pragma once

#include <cstdint>
#include <vector>

#include "plan/storage/cursor.h"

namespace velmora {

struct OutputColumn {
  /// In the table, counted from 0.
  uint32_t position;
  ColumnType type;
};

/// Shared, read-only, by the threads of one read.
struct ParallelLoadCbContext {
  ScanSink sink;
  std::vector<OutputColumn> out_cols;
};

/// A `Parallel_load_func` whose argument is a `ParallelLoadCbContext`. It waits while the channel is full, and stops
/// the read when the receiver is gone or after sending an error.
bool parallel_load_cb(uintptr_t ctx, size_t thread_id, void* argument) noexcept;

}  // namespace velmora
