/*
 * Runs fragments on one node that fetch rows from a second one over gRPC, and checks the rows, the
 * errors and what the nodes log. The second is either a real node, which can be killed and started
 * again, or ScriptedPeer, a server inside the test whose replies are fields that the test sets. A
 * task is prepared once, executed or streamed by its id, and then stopped; run takes a plan and
 * needs no such id. Errors of the second node, at whichever of these steps, have to reach the
 * client of the first.
 */
#include "foreign_executor/server.h"
#include "foreign_executor/service.h"
#include "runtime/spawn.h"
#include "support/matchers.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using namespace std::string_literals;
using enum ColumnType;

size_t occurrences(const std::string& log, const std::string& line) {
  size_t count = 0;
  for (size_t at = 0; (at = log.find(line, at)) != log.npos; ++at) ++count;
  return count;
}

TEST(Motion, PreparesOnceExecutesOftenKeepsAliveAndBringsTheRecordsHome) {
  const Node node;
  const Node peer;
  NodeClient client = node.client();
  PlanConfig settings = config();
  settings.instrument = true;
  // The limit is a parameter, so one prepared task gives different rows at each execution. 77 is
  // the id under which the record of this operator is looked up after the stop.
  const std::string remote =
      task(fmt::format(R"({{"type":"Limit","limit":{}}})", param(0)), {series(0, 9)}, {INT4}, 77);
  const uint64_t id = unwrap(client.prepare(motion(peer.url(), remote, json_array({col(1), param(0)})), settings));

  EXPECT_EQ(rows_of(client.execute(id, task_params({param_value(Value::of<INT4>(2))}))), (Rows{"0|2", "1|2"}));
  EXPECT_EQ(rows_of(client.execute(id, task_params({param_value(Value::of<INT4>(1))}))), Rows{"0|1"});
  EXPECT_THAT(client.execute(id, task_params({param_value(Value::of<INT4>(-1))})), FailsWith("must not be negative"));
  // The task stays prepared but idle during this wait, so the stop has to come afterwards.
  EXPECT_TRUE(eventually([&] { return occurrences(peer.log(), "taskids: [1]") >= 2; }));

  const auto records = unwrap(json::from_string<InstrumentationMap>(unwrap(client.stop(id))));
  // The execution that failed counts as a loop too, but adds no rows: 2 + 1 + 0 = 3.
  EXPECT_EQ(records.at(77).nloops, 3);
  EXPECT_EQ(records.at(77).ntuples, 3);
  EXPECT_EQ(occurrences(peer.log(), "ForeignPrepareRequest"), 1);
  EXPECT_EQ(occurrences(peer.log(), "Complete stop rpc, taskid = 1"), 1);
}

TEST(Motion, CarriesLargeBlocksAndLetsGoOfAnEndlessStream) {
  const Node node;
  const Node peer;
  NodeClient client = node.client();
  // 4096 rows of 1500 bytes make 6,144,000 bytes, more than the 4 MiB that gRPC accepts in one
  // message by default.
  const std::string wide = projection(series(0, 4096), "null", json_array({text(std::string(1500, 'x'))}), {BINARY});
  EXPECT_EQ(unwrap(client.run(motion(peer.url(), wide))).at(0).column(0).as_binary().bytes().size(), 4096 * 1500);

  const uint64_t id = unwrap(client.prepare(limit(motion(peer.url(), series(0, INT32_MAX)), "null", i4(1))));
  // Each execution needs one row of a practically endless series, so it must give up the peer's
  // stream midway and leave the task fit to be executed again.
  for (int round = 0; round < 3; ++round) EXPECT_EQ(rows_of(client.execute(id)), Rows{"0"});
  EXPECT_THAT(client.stop(id), IsOk());
}

TEST(Motion, APeerThatDiesGivesAnErrorAndIsReachedAgainOnceItIsBack) {
  const Node node;
  std::optional<Node> peer(std::in_place);
  // Kept for the restart, because the plans have the URL with this port written into them.
  const Node::Options same_port{.port = peer->port()};
  const std::string plan = motion(peer->url(), series(0, 3));
  NodeClient client = node.client();

  const uint64_t id = unwrap(client.prepare(motion(peer->url(), series(0, INT32_MAX))));
  ResponseStream stream = unwrap(client.start(id));
  // Waits for rows to flow, so that the kill strikes an open stream. The later calls have to reach
  // the peer anew, and fail with another message.
  ASSERT_TRUE(unwrap(next_response(stream)));
  peer->kill();
  EXPECT_THAT(collect(stream), FailsWith("gRPC status"));
  EXPECT_THAT(client.stop(id), FailsWith("cannot connect"));
  EXPECT_THAT(client.run(plan), FailsWith("cannot connect"));

  peer.emplace(same_port);
  EXPECT_EQ(rows_of(client.run(plan)).size(), 3);
}

/// A peer that answers as the test tells it to. Without responses to send, it keeps the stream open and silent.
class ScriptedPeer final : public ForeignExecutor {
 public:
  // The handlers read the fields of this object, so the server is drained while those still exist.
  ~ScriptedPeer() override { spawn_and_wait(server_->drain()); }

  std::string url() const { return fmt::format("http://127.0.0.1:{}", server_->port()); }

  Async<ForeignResponse> prepare(ForeignPrepareRequest) const override { co_return prepared; }
  Async<ForeignResponse> stop(ForeignStopRequest) const override { co_return stopped; }
  Async<ForeignResponse> heartbeat(ForeignHeartBeatRequest, std::string) const override { co_return {}; }
  // Sends the responses in order and then ends the stream. With none to send, it looks every 10 ms
  // whether the receiver has gone.
  Async<> execute(ForeignExecRequest, Sender<ForeignResponse> out) const override {
    executing = true;
    for (const ForeignResponse& response : responses) co_await out.send(response);
    while (responses.empty() && !out.is_closed()) co_await sleep_for(std::chrono::milliseconds(10));
  }

  // A task id is eight bytes long. The s suffix keeps the zeros, at the first of which a plain
  // literal would end.
  ForeignResponse prepared = make_response(0, "\1\0\0\0\0\0\0\0"s);
  std::vector<ForeignResponse> responses;
  ForeignResponse stopped;
  mutable std::atomic<bool> executing = false;

 private:
  // Declared last, so that the fields above exist before a request can arrive. Port 0 lets the
  // system pick a free one.
  std::unique_ptr<ForeignExecutorServer> server_ = unwrap(ForeignExecutorServer::listen("127.0.0.1:0", *this));
};

TEST(Motion, WhateverAPeerSendsIsAResultOrAnError) {
  const Node node;
  NodeClient client = node.client();
  std::string frame;
  unwrap(TaskOutput(DataItem{0, block_of({int4s({1, 2})})}).generic_write(frame));
  const ForeignResponse good = make_response(0, frame);
  const auto decimal_frame = [](std::string_view bytes) {
    std::string body;
    unwrap(TaskOutput(DataItem{0, block_of({column_of<DECIMAL>({bytes})})}).generic_write(body));
    return make_response(0, body);
  };
  const ForeignResponse text_frame = make_response(1, "\2\0\0\0\0\0\0\0\4oops"s);
  const auto error_json = [](std::string_view text) {
    // A tag byte and a length of eight bytes, highest first, precede the text. Only the last two
    // length bytes are filled in, so 300 gives 1 and 44, and a text may have at most 65,535 bytes.
    std::string body =
        "\1"s + std::string(6, '\0') + static_cast<char>(text.size() >> 8) + static_cast<char>(text.size() & 0xFF);
    return make_response(1, body.append(text));
  };
  const auto error_frame = [&](std::string_view frame_json) {
    return error_json(fmt::format(R"({{"InternalErr":{{"detail":"d","backtrace":{{"frames":[{}]}}}}}})", frame_json));
  };
  const std::string symbol = R"("name":null,"addr":null,"filename":null,"lineno":null,"colno":null)";
  const std::string frame_of_symbol =
      fmt::format(R"("ip":1,"symbol_address":2,"module_base_address":null,"symbols":[{{{}}}])", symbol);

  ScriptedPeer peer;
  const std::string plan = motion(peer.url(), series(0, 1));
  // Each response is paired with a part of the error it must lead to. The first argument of
  // make_response and the tag of the frame have to agree. One well-formed error, whose detail d
  // comes through, shows that its altered neighbours fail for their one change and not for the
  // common wrapping.
  const std::pair<ForeignResponse, std::string> cases[] = {
      {make_response(0, frame.substr(0, frame.size() - 1)), "failed to fill whole buffer"},
      {make_response(0, frame + "x"), "follow the end of a frame"},
      {make_response(0, "\7"), "entered unreachable code"},
      {make_response(0, text_frame.body()), "entered unreachable code"},
      {make_response(1, frame), "entered unreachable code"},
      {text_frame, "<Panic> :oops"},
      {decimal_frame("\1\0\0\0\xff\xff"s), "invalid DECIMAL"},
      {error_frame(R"({"ip":1,"symbol_address":2,"symbols":null})"), "missing field `module_base_address`"},
      {error_frame(R"({"ip":1,"symbol_address":2,"module_base_address":null})"), "missing field `symbols`"},
      {error_frame(fmt::format(R"({{"ip":1,"symbol_address":2,"module_base_address":null,"symbols":[{{{}}}]}})",
                               symbol.substr(0, symbol.rfind(',')))),
       "missing field `colno`"},
      {error_frame("{" + frame_of_symbol + "}"), "<Internal error> d"},
      {error_json(R"({"Panic":{"message":"m","x":1}})"), "unknown field `x`, expected `message`"},
      {error_json(R"({"TaskCancel":{"x":1}})"), "unknown field `x`"},
      {error_json(R"({"TaskTimeoutErr":{"x":{}}})"), "unknown field `x`"},
      {error_json(R"({"InternalErr":{"detail":"d","x":null,"backtrace":{"frames":[]}}})"), "unknown field `x`"},
      {error_json(R"({"InternalErr":{"detail":"d","backtrace":{"frames":[],"x":0}}})"), "unknown field `x`"},
      {error_frame("{" + frame_of_symbol + R"(,"x":0})"), "unknown field `x`"},
      {error_frame(
           fmt::format(R"({{"ip":1,"symbol_address":2,"module_base_address":null,"symbols":[{{{},"x":0}}]}})", symbol)),
       "unknown field `x`"},
  };
  for (const auto& [response, text] : cases) {
    // A good block goes first and another follows, so the error must come through in the middle of
    // a stream. The vector is changed between runs, as execute walks it without a lock.
    peer.responses = {good, response, good};
    EXPECT_THAT(client.run(plan), FailsWith(text));
  }
  peer.responses = {decimal_frame("\1\0\0\0\0\0"s)};  // a zero that claims to be positive
  const std::string quotient = call("DecimalDiv", {col(1, DECIMAL), col(1, DECIMAL)});
  const std::string decimals = projection(series(0, 1), "null", "null", {DECIMAL});
  EXPECT_THAT(client.run(motion(peer.url(), decimals, json_array({quotient}))), FailsWith("division by zero"));
  peer.responses = {good};
  EXPECT_EQ(rows_of(client.run(plan)), (Rows{"1", "2"}));
  // The rows arrive intact, yet the run fails, since an error on stopping the remote task is
  // reported too.
  peer.stopped = make_err_response("cannot stop");
  EXPECT_THAT(client.run(plan), FailsWith("cannot stop"));
  peer.prepared = make_response(0, "7 bytes");
  EXPECT_THAT(client.run(plan), FailsWith("a task id of 7 bytes"));
  peer.prepared = make_err_response("cannot prepare");
  EXPECT_THAT(client.run(plan), FailsWith("<Internal error> cannot prepare"));
}

TEST(Motion, StopEndsASilentStreamAsCancelled) {
  const Node node;
  const ScriptedPeer peer;
  NodeClient client = node.client();
  const uint64_t id = unwrap(client.prepare(motion(peer.url(), series(0, 1))));
  ResponseStream stream = unwrap(client.start(id));
  // Without this wait the stop could overtake the request to execute, and no silent stream would
  // be open yet.
  ASSERT_TRUE(eventually([&] { return peer.executing.load(); }));
  EXPECT_THAT(client.stop(id), IsOk());
  EXPECT_THAT(collect(stream), FailsWith("Task cancel"));
  EXPECT_THAT(node.log(), testing::HasSubstr("Session is marked canceled, break loop.."));
}

}  // namespace
}  // namespace velmora::test
