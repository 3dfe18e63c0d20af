/*
 * Drives a WorkerGroup through two small plan nodes made for the test. ParallelCount starts three
 * workers that share its output channel and then feeds them the blocks of its child; each worker
 * counts the rows it was dealt and sends one number at the end. The sum of the numbers shows
 * whether blocks were lost or dealt twice.
 */
#include "plan/frame/worker_group.h"

#include "support/matchers.h"
#include "support/plans.h"

namespace velmora::test {
namespace {

/// Sends the number of rows it was given once its input has ended, and panics on a negative value.
class CountingWorker final : public json::WithFields<CountingWorker, PlanNode> {
 public:
  static constexpr std::string_view type_name = "CountingWorker";
  static constexpr auto fields() { return std::tuple{}; }

  Async<Status> execute(PlanExecuteContext& ctx) const override {
    const BlockStream input = ctx.take_input();
    int64_t rows = 0;
    // An error in the input returns from here, before the send below, so no partial count gets
    // out.
    while (const auto block = CO_TRY(co_await input.next())) {
      // Only the first row of a block is looked at, which is enough for a series that starts at
      // -1.
      check(block->column(0).as_primitive<int32_t>()[0] >= 0, "negative value");
      rows += static_cast<int64_t>(block->num_rows());
    }
    co_return co_await ctx.send(block_of({int8s({rows})}));
  }
};

class ParallelCount final : public json::WithFields<ParallelCount, PlanNode> {
 public:
  static constexpr std::string_view type_name = "ParallelCount";
  static constexpr auto fields() { return std::tuple{}; }

  Async<Status> execute(PlanExecuteContext& ctx) const override {
    WorkerGroup workers(ctx);
    for (int i = 0; i < 3; ++i) {
      co_await workers.start(
          {.name = "counter", .plan = std::make_shared<CountingWorker>(), .output = ctx.output.channel()});
    }
    co_return co_await workers.feed(co_await ctx.start_child(0));
  }
};

std::string parallel_count(const std::string& input) {
  // Several tests call this function, but the node type is added to the registry just once.
  static std::once_flag registered;
  std::call_once(registered, [] { PlanNode::registry().add<ParallelCount>(); });
  return task(R"({"type":"ParallelCount"})", {input});
}

TEST(WorkerGroup, DealsOutEveryBlockOnce) {
  int64_t total = 0;
  for (const std::string& count : rows_of(run(parallel_count(series(0, 1'000'000))))) total += std::stoll(count);
  EXPECT_EQ(total, 1'000'000);
}

TEST(WorkerGroup, AFailureIsReportedOnceAndNoWorkerSendsAPartialResult) {
  const std::pair<std::string, std::string> cases[] = {
      {items({DataItem{0, block_of({int4s({1})})}, report_err("from below")}), "from below"},
      {series(-1, INT32_MAX), "negative value"},
  };
  for (const auto& [input, text] : cases) {
    const PreparedTask prepared(parallel_count(input));
    const Receiver<TaskOutput> output = prepared.start();
    EXPECT_THAT(output.blocking_recv().value().into_data(), FailsWith(text));
    // The channel must be closed after the one error, with neither a second error nor a count from
    // another worker.
    EXPECT_FALSE(output.blocking_recv());
  }
}

}  // namespace
}  // namespace velmora::test
