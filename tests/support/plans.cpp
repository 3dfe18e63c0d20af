/*
 * Builds plans by pasting JSON text into JSON text and executes them in this process. Each builder
 * wraps one node in a task, with its inputs as children, so nested calls form a tree. A prepared
 * task reads that text, spawns the task in its own session, and sends every execution through the
 * same command channel until it is stopped. Stored test data stays in the process; the plan
 * carries only its number.
 */
#include "support/plans.h"

#include <fmt/format.h>

#include <deque>

#include "plan/catalog.h"
#include "runtime/spawn.h"
#include "task/context.h"

namespace velmora::test {
namespace {

/// Plays back a list of items that the test has stored under a number.
class Playback final : public json::WithFields<Playback, PlanNode> {
 public:
  static constexpr std::string_view type_name = "Playback";
  static constexpr auto fields() { return std::tuple{field("list", &Playback::list_)}; }

  // Returns the list's position, which goes into the plan as its "list" field. The node type is
  // registered under the lock together with the first list, hence only once and before any plan
  // can name it.
  static size_t store(std::vector<TaskOutput> output) {
    const std::scoped_lock lock(mutex_);
    if (lists_.empty()) PlanNode::registry().add<Playback>();
    lists_.push_back(std::move(output));
    return lists_.size() - 1;
  }

  Status after_read() {
    const std::scoped_lock lock(mutex_);
    // Resolves the number once, so that execute needs no lock. The pointer stays valid because a
    // deque does not move its elements on push_back and no list is ever removed or changed. A
    // number that was never stored makes at() throw.
    output_ = &lists_.at(list_);
    return {};
  }

  Async<Status> execute(PlanExecuteContext& ctx) const override {
    // Items are sent from the stored list without consuming it, so each execution of the task
    // yields the same ones.
    for (const TaskOutput& item : *output_) CO_TRY(co_await ctx.output.forward(item));
    co_return {};
  }

 private:
  static inline std::mutex mutex_;
  // Allocated and never freed, so that the lists outlive static destruction, when a task might
  // still be reading them.
  static inline std::deque<std::vector<TaskOutput>>& lists_ = *new std::deque<std::vector<TaskOutput>>;

  size_t list_ = 0;
  const std::vector<TaskOutput>* output_ = nullptr;
};

/// Runs the plan as it reads back, so that every test also covers the writers that Motion depends on.
std::shared_ptr<const Task> read_through_writer(const std::string& plan) {
  register_plan_nodes();
  const std::string written = json::to_string(unwrap(json::from_string<Task>(plan)));
  auto task = unwrap(json::from_string<std::shared_ptr<const Task>>(written));
  // The second writing is compared with the first, not with the given text, whose spacing and
  // order of members may differ. A field that the writer emits but the reader loses shows up here.
  check(json::to_string(task) == written, "the plan does not survive being written and read: {}", written);
  return task;
}

}  // namespace

std::string task(const std::string& node, const std::vector<std::string>& children,
                 const std::vector<ColumnType>& resultattrs, std::optional<uint64_t> task_id) {
  // Automatic ids start at 1000, so a test that picks its own ids below that does not collide with
  // them. A given id leaves the counter as it is.
  static std::atomic<uint64_t> next_id = 1000;
  return fmt::format(
      R"({{"task_id":{},"name":"test","plan":{},"resultattrs":{},"children":{},"paramset":[],"extern_paramset":[]}})",
      task_id ? *task_id : next_id++, node, json::to_string(resultattrs), json_array(children));
}

std::string series(int32_t from, int32_t to, const std::string& transform) {
  // The name is wrapped in an object of its own, and an empty name becomes a JSON null instead.
  const std::string object = transform.empty() ? "null" : fmt::format(R"({{"transform":"{}"}})", transform);
  return task(fmt::format(R"({{"type":"Series","from":{},"to":{},"transform":{}}})", from, to, object), {},
              {ColumnType::INT4});
}

std::string projection(const std::string& input, const std::string& quals, const std::string& targetlist,
                       const std::vector<ColumnType>& resultattrs) {
  return task(fmt::format(R"({{"type":"Projection","quals":{},"targetlist":{}}})", quals, targetlist), {input},
              resultattrs);
}

std::string limit(const std::string& input, const std::string& offset, const std::string& count,
                  const std::string& targetlist) {
  return task(fmt::format(R"({{"type":"Limit","offset":{},"limit":{},"targetlist":{}}})", offset, count, targetlist),
              {input});
}

std::string append(const std::vector<std::string>& inputs, const std::string& prune_state, const std::string& tlist) {
  return task(fmt::format(R"({{"type":"Append","tlist":{},"prune_state":{}}})", tlist, prune_state), inputs);
}

std::string motion(const std::string& url, const std::string& remote_task, const std::string& target_list) {
  return task(fmt::format(R"({{"type":"Motion","target_url":"{}","target_list":{},"task":{}}})", url, target_list,
                          remote_task));
}

std::string items(std::vector<TaskOutput> output) {
  std::vector<ColumnType> types;
  // The result types come from the first item alone, so later blocks should have the same columns.
  // An empty list, or one that starts with an error, declares no types.
  if (const auto* first = output.empty() ? nullptr : std::get_if<DataItem>(&output.front())) {
    types.assign(first->block.meta().begin(), first->block.meta().end());
  }
  return task(fmt::format(R"({{"type":"Playback","list":{}}})", Playback::store(std::move(output))), {}, types);
}

std::string values(const std::vector<DataBlock>& blocks) {
  std::vector<TaskOutput> output;
  for (const DataBlock& block : blocks) output.emplace_back(DataItem{0, block});
  return items(std::move(output));
}

PlanConfig config(uint64_t concurrency) {
  return {.instrument = false,
          .batch_size = 4096,
          .hashjoin_concurrency = concurrency,
          .nestloop_concurrency = concurrency,
          .aggregation_concurrency = concurrency,
          .sort_concurrency = concurrency,
          .channel_size = 4};
}

// session_ has to be initialized before commands_, which takes it as an argument; the order of the
// members in the class ensures that.
PreparedTask::PreparedTask(const std::string& plan, const PlanConfig& settings)
    : session_(Session::new_with_uuid("test")),
      commands_(Task::spawn(read_through_writer(plan), std::make_shared<PlanConfig>(settings), session_)) {}

// A destructor has no way to return a failure, so a test that cares about it calls stop() itself.
PreparedTask::~PreparedTask() { std::ignore = stop(); }

Receiver<TaskOutput> PreparedTask::start(const std::string& params, std::optional<uint64_t> bound) const {
  auto [sender, output] = make_channel<TaskOutput>(10);
  TaskArg arg{.bound = bound, .params = unwrap(json::from_string<TaskParams>(params)), .output = std::move(sender)};
  // Waits only until the command has been handled by Task::exec; the results are read from the
  // returned receiver.
  unwrap(spawn_and_wait(Task::exec(commands_, std::move(arg))));
  return std::move(output);
}

Result<std::vector<DataBlock>> PreparedTask::execute(const std::string& params, std::optional<uint64_t> bound) const {
  return collect(start(params, bound));
}

Status PreparedTask::stop() {
  // Taking the sender out of the member makes stop() repeatable: the destructor's call after an
  // explicit one finds it empty and succeeds at once.
  const Sender<TaskCmd> commands = std::move(commands_);
  if (!commands) return {};
  // Cancelling comes first, so that executions still under way are told to end before this thread
  // blocks on the stop.
  session_->cancel();
  return spawn_and_wait(Task::async_stop(commands));
}

// The first error item ends the reading, and the blocks before it are dropped.
Result<std::vector<DataBlock>> collect(const Receiver<TaskOutput>& output) {
  std::vector<DataBlock> blocks;
  while (auto item = output.blocking_recv()) blocks.push_back(TRY(std::move(*item).into_data()).block);
  return blocks;
}

Result<std::vector<DataBlock>> run(const std::string& plan, const PlanConfig& settings, const std::string& params) {
  // The temporary task lives until the end of the statement, so it is stopped after its output has
  // been collected and before the caller gets the result.
  return PreparedTask(plan, settings).execute(params);
}

std::string task_params(const JsonList& exec, const JsonList& external) {
  return fmt::format(R"({{"exec_params":{},"extern_params":{}}})", json_array(exec), json_array(external));
}

Rows rows_of(const Result<std::vector<DataBlock>>& result) {
  Rows rows;
  // Rows are joined across blocks in order of arrival, so a test cannot see where one block ended.
  for (const DataBlock& block : unwrap(result)) std::ranges::move(rows_of(block), std::back_inserter(rows));
  return rows;
}

Rows sorted_rows_of(const Result<std::vector<DataBlock>>& result) {
  Rows rows = rows_of(result);
  // Rows compare as text, so "10" sorts before "2".
  std::ranges::sort(rows);
  return rows;
}

}  // namespace velmora::test
