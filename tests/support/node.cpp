/*
 * Starts a storage node as a child process and talks to it through a client whose asynchronous
 * calls are each run to completion before returning. A task is prepared first, which yields the id
 * that executing and stopping it need. Streamed responses are decoded frame by frame, and an error
 * frame becomes a failed Result, whereas a broken frame or a silent node panics.
 */
#include "support/node.h"

#include <unistd.h>

#include <cstring>

#include "column/byte_stream.h"
#include "runtime/spawn.h"

namespace velmora::test {
namespace {

// The frame must fill the body exactly, and the kind must be 0 for data and 1 for anything else.
// into_data then turns the other alternative into a failed Result.
Result<DataItem> decode_frame(const ForeignResponse& response) {
  SliceSource source(response.body());
  TaskOutput item = TRY(TaskOutput::generic_read(source));
  check(source.remaining() == 0, "bytes follow the frame");
  check(response.kind() == (std::holds_alternative<DataItem>(item) ? 0 : 1), "the kind does not fit the frame");
  return std::move(item).into_data();
}

// A successful answer carries a bare body, while any other kind carries a frame, which is decoded
// only for its error.
Result<std::string> body_of(Async<Result<ForeignResponse>> call) {
  const ForeignResponse response = TRY(spawn_and_wait(std::move(call)));
  if (response.kind() != kSuccessKind) return fail(decode_frame(response).error());
  return response.body();
}

Async<Result<std::optional<ForeignResponse>>> receive(ResponseStream& stream) {
  // A silent node panics after four minutes instead of blocking the test forever. The end of the
  // stream passes through as an empty optional.
  auto [response, timed_out] = CO_TRY(co_await stream.next_for(std::chrono::minutes(4)));
  check(!timed_out, "the node has stopped answering");
  co_return std::move(response);
}

// A failure midway discards the blocks received before it.
Async<Result<std::vector<DataBlock>>> receive_all(ResponseStream& stream) {
  std::vector<DataBlock> blocks;
  while (const auto response = CO_TRY(co_await receive(stream)))
    blocks.push_back(CO_TRY(decode_frame(*response)).block);
  co_return blocks;
}

}  // namespace

NodeClient::NodeClient(const std::string& url) : client_(unwrap(spawn_and_wait(ForeignExecutorClient::connect(url)))) {}

Result<uint64_t> NodeClient::prepare(const std::string& plan, const PlanConfig& settings, std::string session) {
  static std::atomic<uint64_t> sessions = 0;
  ForeignPrepareRequest request;
  request.set_plan(plan);
  request.set_config(json::to_string(settings));
  // The process id keeps test processes that share a node apart, and the counter separates tasks
  // within one process: process 4711 sends 4711-1, then 4711-2.
  request.set_session(session.empty() ? fmt::format("{}-{}", ::getpid(), ++sessions) : std::move(session));
  const std::string body = TRY(body_of(client_.prepare(request)));
  check(body.size() == sizeof(uint64_t), "a task id of {} bytes", body.size());
  return SliceSource(body).read_u64();
}

Result<ResponseStream> NodeClient::start(uint64_t id, const std::string& params, uint64_t bound) {
  ForeignExecRequest request;
  request.set_id(id);
  request.set_params(params);
  request.set_bound(bound);
  return spawn_and_wait(client_.execute(request));
}

Result<std::vector<DataBlock>> NodeClient::execute(uint64_t id, const std::string& params, uint64_t bound) {
  ResponseStream stream = TRY(start(id, params, bound));
  return collect(stream);
}

Result<std::string> NodeClient::stop(uint64_t id) {
  ForeignStopRequest request;
  request.set_id(id);
  return body_of(client_.stop(request));
}

Result<std::vector<DataBlock>> NodeClient::run(const std::string& plan, const PlanConfig& settings,
                                               const std::string& params) {
  const uint64_t id = TRY(prepare(plan, settings));
  auto blocks = execute(id, params);
  // The task is stopped even if its execution failed. The execution's error takes precedence, so a
  // failed stop shows only after a successful execution.
  if (const auto stopped = stop(id); blocks && !stopped) return fail(stopped.error());
  return blocks;
}

Result<std::optional<ForeignResponse>> next_response(ResponseStream& stream) { return spawn_and_wait(receive(stream)); }

Result<std::vector<DataBlock>> collect(ResponseStream& stream) { return spawn_and_wait(receive_all(stream)); }

// scratch_ and port_ are declared before process_, because the command line is built from them.
// With both paths empty, tables and data share the scratch directory.
Node::Node(const Options& options)
    : port_(options.port),
      process_(command(port_, options.tables.empty() ? scratch_.path() : options.tables,
                       options.data_dir.empty() ? scratch_.path() : options.data_dir),
               {"VELMORA_LOG=" + options.log_level}) {
  eventually([&] { return !process_.is_running() || accepts_connections(port_); }, std::chrono::minutes(4));
  check(accepts_connections(port_), "the node did not start:\n{}", log());
}

Node::~Node() noexcept(false) {
  const int status = process_.signal_and_wait(SIGTERM);
  // A node that crashed earlier is caught here too, since its stored status is not 0. During stack
  // unwinding a second exception would terminate the test program, so nothing is thrown then.
  if (killed_ || status == 0 || std::uncaught_exceptions() > 0) return;
  const std::string text = log();
  // Keeps the last 20,000 bytes of the log, or all of a shorter one.
  panic("the node exited with {}:\n{}", status, text.substr(text.size() - std::min<size_t>(text.size(), 20'000)));
}

std::vector<std::string> Node::command(int port, const std::filesystem::path& tables,
                                       const std::filesystem::path& data_dir) {
  // Paths follow the test's own executable, not the working directory: a test in /b/bin expects
  // /b/bin/velmora_host and the plugin in /b/lib.
  const auto programs = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return {programs / "velmora_host", "--plugin-load=" + (programs / "../lib/velmora_sn.so").string(),
          "--tables=" + tables.string(), fmt::format("--velmora_sn_port={}", port),
          "--velmora_sn_data_dir=" + data_dir.string()};
}

void Node::kill() {
  // Tells the destructor to accept the status 137 (128 + 9) that SIGKILL leaves.
  killed_ = true;
  process_.signal_and_wait(SIGKILL);
}

}  // namespace velmora::test
