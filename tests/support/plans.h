// Plans as JSON text, and run(), which executes one in this process the way the service would.
//
//   EXPECT_EQ(rows_of(run(limit(series(0, 10), i8(2), i8(1)))), Rows{"2"});
//
// A builder takes the tasks that a node reads and gives the task that has the node as its root. Builders for one kind
// of node only live beside that node's tests.
#pragma once

#include <string>
#include <vector>

#include "support/columns.h"
#include "support/exprs.h"
#include "task/task.h"

namespace velmora::test {

/// A task around a node's JSON object. Its "task_id" is unique in the process unless given.
std::string task(const std::string& node, const std::vector<std::string>& children = {},
                 const std::vector<ColumnType>& resultattrs = {}, std::optional<uint64_t> task_id = {});

std::string series(int32_t from, int32_t to, const std::string& transform = "");
std::string projection(const std::string& input, const std::string& quals, const std::string& targetlist = "null",
                       const std::vector<ColumnType>& resultattrs = {});
std::string limit(const std::string& input, const std::string& offset, const std::string& count,
                  const std::string& targetlist = "null");
std::string append(const std::vector<std::string>& inputs, const std::string& prune_state = "null",
                   const std::string& tlist = "null");
std::string motion(const std::string& url, const std::string& remote_task, const std::string& target_list = "null");

/// A leaf, known to this process only, that sends these items at each execution.
std::string items(std::vector<TaskOutput> output);
std::string values(const std::vector<DataBlock>& blocks);

inline constexpr const char* kNoParams = R"({"exec_params":[],"extern_params":[]})";

/// Every concurrency set to `concurrency`.
PlanConfig config(uint64_t concurrency = 4);

/// A task that has been prepared in a session of its own. Destroying it stops it.
class PreparedTask {
 public:
  /// Panics if the plan does not read, or does not read back as the same plan once written.
  explicit PreparedTask(const std::string& plan, const PlanConfig& settings = config());
  PreparedTask(const PreparedTask&) = delete;
  ~PreparedTask();

  /// Starts an execution.
  Receiver<TaskOutput> start(const std::string& params = kNoParams, std::optional<uint64_t> bound = {}) const;
  /// The blocks of one execution, or its first failure.
  Result<std::vector<DataBlock>> execute(const std::string& params = kNoParams,
                                         std::optional<uint64_t> bound = {}) const;
  /// Cancels the session and stops the task, as Stop does.
  Status stop();

  Session& session() const { return *session_; }

 private:
  std::shared_ptr<Session> session_;
  Sender<TaskCmd> commands_;
};

/// Reads an output to its end or its first failure.
Result<std::vector<DataBlock>> collect(const Receiver<TaskOutput>& output);

Result<std::vector<DataBlock>> run(const std::string& plan, const PlanConfig& settings = config(),
                                   const std::string& params = kNoParams);

/// {"exec_params":[...],"extern_params":[...]}
std::string task_params(const JsonList& exec, const JsonList& external = {});

using Rows = std::vector<std::string>;

/// The rows of a result, each as its cells joined by '|'. Panics with the error of a failed result.
Rows rows_of(const Result<std::vector<DataBlock>>& result);
/// The same in ascending order, for results whose order is free.
Rows sorted_rows_of(const Result<std::vector<DataBlock>>& result);

}  // namespace velmora::test
