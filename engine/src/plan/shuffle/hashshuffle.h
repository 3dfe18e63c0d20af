// HashShuffle: splits its input among several channels so that equal keys reach the same one.
#pragma once

#include <vector>

#include "plan/shuffle/shuffle.h"
#include "runtime/channel.h"
#include "task/task_output.h"

namespace velmora {

class HashShuffle final : public Shuffle {
 public:
  /// Columns beyond `layout` are dropped. The outputs stay open as long as the node lives.
  HashShuffle(KeyColumns keys, std::vector<ColumnType> layout, std::vector<Sender<TaskOutput>> outputs)
      : Shuffle("HashShuffle", std::move(keys)), layout_(std::move(layout)), outputs_(std::move(outputs)) {}

  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  std::vector<ColumnType> layout_;
  std::vector<Sender<TaskOutput>> outputs_;
};

}  // namespace velmora
