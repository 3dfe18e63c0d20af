/*
 * Checks that the worker nodes of the hash join and the sort refuse to be written to JSON or read
 * from it, each with a fixed text.
 */
#include "plan/catalog.h"
#include "plan/hashjoin/workers.h"
#include "plan/sort/workers.h"
#include "support/matchers.h"
#include "task/task.h"

namespace velmora::test {
namespace {

TEST(WorkerNodes, NeitherReadNorWriteButFailWithTheirOwnTexts) {
  // Reading looks a node up by its tag, so the types have to be registered before `from_string`
  // can reach their own error.
  register_plan_nodes();
  const Plan workers[] = {std::make_shared<HJBuilderWorker>(), std::make_shared<HJProbeWorker>(),
                          std::make_shared<LocalSort>(), std::make_shared<GlobalSort>()};
  for (const Plan& worker : workers) {
    Task task;
    task.name = "worker";
    task.plan = worker;
    EXPECT_THAT(json::try_to_string(task), FailsWith("This is a dummy serializer")) << worker->tag();
    EXPECT_THAT([&] { json::to_string(task); }, PanicsWith("This is a dummy serializer"));

    // The bad field comes before the missing ones.
    const std::string text = fmt::format(R"({{"type":"{}","state":null}})", worker->tag());
    EXPECT_THAT(json::from_string<Plan>(text), FailsWith("This is a dummy deserializer")) << text;
  }
}

}  // namespace
}  // namespace velmora::test
