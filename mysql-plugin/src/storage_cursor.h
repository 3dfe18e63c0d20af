// What the two cursor adapters share: a handle of the storage layer, its opening, and its parallel reads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cshim/cursor.h"
#include "parallel_load.h"

namespace velmora {

/// The functions of the storage layer that both kinds of cursor have.
struct CursorFunctions {
  void (*close)(uintptr_t);
  uint64_t (*output_col_num)(uintptr_t);
  void (*output_col_names)(uintptr_t, const char**);
  size_t (*set_readset)(uintptr_t, size_t, const uint32_t*);
  bool (*advance_parallel)(uintptr_t, size_t, Parallel_load_func, void*);
};

struct OpenFailure {
  unsigned error_number = 0;
  std::string message;
};

/// Blocking work shares the handle, so that it is closed exactly once and after its last use, even if whoever started
/// that work has stopped waiting for it.
class StorageCursor : public std::enable_shared_from_this<StorageCursor> {
 public:
  using Opened = std::expected<std::shared_ptr<StorageCursor>, OpenFailure>;
  /// One call of an open function of the storage layer. It must own what it uses.
  using OpenAttempt = std::function<uintptr_t(int timeout_sec, unsigned* error, char* message)>;
  /// The position in the table of an output column, given its name and its place among the cursor's columns.
  using PositionOf = std::function<Result<uint32_t>(const std::string& name, size_t index)>;

  /// Tries once without waiting. A table that is locked is then waited for on the blocking pool, until the session is
  /// cancelled. A failure is that of the first attempt.
  static Async<Opened> open(const CursorFunctions& functions, OpenAttempt attempt, std::shared_ptr<Session> session);

  StorageCursor(const CursorFunctions& functions, uintptr_t handle) : functions_(functions), handle_(handle) {}
  StorageCursor(const StorageCursor&) = delete;
  ~StorageCursor() { functions_.close(handle_); }

  uintptr_t handle() const { return handle_; }
  const std::vector<OutputColumn>& out_cols() const { return out_cols_; }

  /// Calls a pair of the storage layer's count and name functions.
  std::vector<std::string> names(uint64_t (*count)(uintptr_t), void (*fill)(uintptr_t, const char**)) const;
  Status set_output_cols(const ReadFields& fields, const PositionOf& position_of);
  Async<> read_stream(uint64_t parallelism, ScanSink sink) const;

 private:
  const CursorFunctions& functions_;
  uintptr_t handle_;
  std::vector<OutputColumn> out_cols_;
};

}  // namespace velmora
