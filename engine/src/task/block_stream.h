// The reading end of another task's output.
#pragma once

#include <memory>
#include <optional>

#include "runtime/channel.h"
#include "task/session.h"
#include "task/task_output.h"

namespace velmora {

/// Gives the blocks and turns everything else into an Error: the producer's error, its panic, or TaskCancel once the
/// session is cancelled. Several workers may read one stream. Dropping it makes the producer's next send fail.
class BlockStream {
 public:
  BlockStream(Receiver<TaskOutput> items, std::shared_ptr<const Session> session)
      : items_(std::move(items)), session_(std::move(session)) {}

  /// The next block, or nothing at the end.
  Async<Result<std::optional<DataBlock>>> next() const;
  /// The same, with the value that travels with the block.
  Async<Result<std::optional<DataItem>>> next_item() const;

  /// Ends the stream now, for the producer and for all readers.
  void close() const { items_.close(); }

 private:
  Receiver<TaskOutput> items_;
  std::shared_ptr<const Session> session_;
};

}  // namespace velmora
