// The output of an execution, as a plan node sees it.
#pragma once

#include <memory>

#include "runtime/channel.h"
#include "task/instrument.h"
#include "task/task_output.h"

namespace velmora {

/// A sender that counts its blocks in the task's record, if there is one. Copies may send side by side, and the output
/// stream ends when the last is gone. All sends fail with "channel closed" once the consumer has left.
class InstrumentedSender {
 public:
  explicit InstrumentedSender(Sender<TaskOutput> channel, std::shared_ptr<InstrumentRecorder> recorder = nullptr)
      : channel_(std::move(channel)), recorder_(std::move(recorder)) {}

  Async<Status> instrumented_send(DataBlock block) const { return instrumented_send_extra(std::move(block), 0); }
  Async<Status> instrumented_send_extra(DataBlock block, uint64_t value) const;

  /// Sends any item, uncounted.
  Async<Status> forward(TaskOutput item) const;

  /// The plain channel, to hand to a worker task as its output.
  const Sender<TaskOutput>& channel() const { return channel_; }
  /// Fails as a send would, once the consumer has left.
  Status check_open() const;
  /// Waits until the consumer has taken all that was sent and asks for more; fails as a send would once it has left.
  Async<Status> wanted() const;

 private:
  Sender<TaskOutput> channel_;
  std::shared_ptr<InstrumentRecorder> recorder_;
};

}  // namespace velmora
