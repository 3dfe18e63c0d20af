/*
 * Opens a cursor of the storage layer, selects its columns and runs its parallel read, with the
 * long waits moved to the blocking pool. The chosen columns are kept in out_cols_, which
 * read_stream copies into the context of the callback, so set_output_cols comes first. Failures to
 * open travel as an error number and message, and failures to read as an error in the sink's
 * channel.
 */
#include "storage_cursor.h"

#include <algorithm>
#include <array>

#include "runtime/spawn.h"
#include "task/session.h"
#include "utils.h"

namespace velmora {
namespace {

constexpr unsigned kLockWaitTimeout = 1205;
constexpr unsigned kBranchTimeout = 1613;
constexpr int kRetryWaitSeconds = 1;
constexpr uint64_t kMaxReaderThreads = 256;

// A handle of 0 means failure; any other handle belongs to the new StorageCursor, whose destructor
// closes it. Number and message start zeroed, so a failure that reports nothing gives 0 and an
// empty text.
StorageCursor::Opened try_open(const CursorFunctions& functions, const StorageCursor::OpenAttempt& attempt,
                               int timeout_sec) {
  unsigned error = 0;
  std::array<char, kCursorMessageSize> message{};
  const uintptr_t handle = attempt(timeout_sec, &error, message.data());
  if (handle == 0) return std::unexpected(OpenFailure{error, message_to_string(message)});
  return std::make_shared<StorageCursor>(functions, handle);
}

bool is_locked(const StorageCursor::Opened& opened) {
  return !opened && (opened.error().error_number == kLockWaitTimeout || opened.error().error_number == kBranchTimeout);
}

auto cannot_set_column(const std::string& name) {
  return internal_error("cannot set column \"{}\" to be the output of cursor", name);
}

}  // namespace

Async<StorageCursor::Opened> StorageCursor::open(const CursorFunctions& functions, OpenAttempt attempt,
                                                 std::shared_ptr<Session> session) {
  Opened first = try_open(functions, attempt, 0);
  if (!is_locked(first)) co_return first;

  // Cancellation is checked between attempts, each of which waits up to kRetryWaitSeconds for the
  // lock. The task works on a copy of the first result, which is still needed below.
  const JoinHandle<Opened> retries = spawn_blocking([&functions, attempt, session, opened = first] mutable {
    while (is_locked(opened) && !session->is_canceled()) opened = try_open(functions, attempt, kRetryWaitSeconds);
    return std::move(opened);
  });
  Opened last = co_await retries.join();
  co_return last ? last : first;
}

std::vector<std::string> StorageCursor::names(uint64_t (*count)(uintptr_t),
                                              void (*fill)(uintptr_t, const char**)) const {
  std::vector<const char*> pointers(count(handle_));
  fill(handle_, pointers.data());
  std::vector<std::string> result(pointers.size());
  std::ranges::transform(pointers, result.begin(), to_ident);
  return result;
}

Status StorageCursor::set_output_cols(const ReadFields& fields, const PositionOf& position_of) {
  const std::vector<std::string> col_names = names(functions_.output_col_num, functions_.output_col_names);
  out_cols_.clear();
  std::vector<uint32_t> positions;
  for (const auto& [name, type] : fields) {
    const auto found = std::ranges::find(col_names, name);
    if (found == col_names.end()) return cannot_set_column(name);
    positions.push_back(TRY(position_of(name, found - col_names.begin())));
    out_cols_.push_back({positions.back(), type});
  }
  // The result counts the accepted columns from the front: with three fields and a result of 1,
  // the error names fields[1].
  const size_t accepted = functions_.set_readset(handle_, positions.size(), positions.data());
  if (accepted < fields.size()) return cannot_set_column(fields[accepted].first);
  return {};
}

Async<> StorageCursor::read_stream(uint64_t parallelism, ScanSink sink) const {
  // Copied before the sink moves into the context, to report a failed read at the end.
  const Sender<TaskOutput> sender = sink.sender;
  if (sender.is_closed()) co_return;

  // A parallelism of 0 becomes 1, and 1000 becomes 256.
  const size_t n_threads = std::clamp<uint64_t>(parallelism, 1, kMaxReaderThreads);
  // The task owns the context and a share of the cursor, so both last until the reader threads are
  // done with them.
  const JoinHandle<bool> read = spawn_blocking(
      [self = shared_from_this(), n_threads, context = ParallelLoadCbContext{std::move(sink), out_cols_}] mutable {
        return self->functions_.advance_parallel(self->handle_, n_threads, parallel_load_cb, &context);
      });
  const Outcome<bool> succeeded = co_await catch_panic(read.join());
  if (!succeeded.value_or(false)) co_await sender.send(Error::panic("Got error while do parallel index scan"));
}

}  // namespace velmora
