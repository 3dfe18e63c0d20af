/*
 * Drives the gRPC service of a node from outside: preparing, executing, stopping, heartbeats,
 * shutdown and the client's cache of connections. A typical test prepares a plan, gets an id,
 * starts a stream with it and reads responses to the end or to an error. Where NodeClient is too
 * well-behaved, raw_call sends hand-made message bytes and the socket helpers speak to the port
 * directly. Several tests finish with an ordinary request, to show that the node still serves
 * after the trouble they caused.
 */
#include <arpa/inet.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>

#include <poll.h>
#include <sys/socket.h>

#include <future>

#include "foreign_executor/server.h"
#include "foreign_executor/service.h"
#include "runtime/spawn.h"
#include "support/matchers.h"
#include "support/nestloops.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using namespace std::string_literals;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// Long enough to count as endless here: about two billion rows, which no test reads to the end.
const std::string kEndless = series(0, INT32_MAX);

ForeignResponse heartbeat(NodeClient& client, const std::string& ids) {
  ForeignHeartBeatRequest request;
  request.set_taskids(ids);
  return unwrap(spawn_and_wait(client.raw().heartbeat(request)));
}

/// The status of a unary call with arbitrary bytes as its message.
grpc::StatusCode raw_call(const Node& node, const std::string& method, const std::string& message, bool gzip = false) {
  grpc::GenericStub stub(grpc::CreateChannel(node.url().substr(7), grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  if (gzip) context.set_compression_algorithm(GRPC_COMPRESS_GZIP);
  const grpc::Slice bytes(message);
  const grpc::ByteBuffer request(&bytes, 1);
  grpc::ByteBuffer response;
  std::promise<grpc::StatusCode> code;
  stub.UnaryCall(&context, "/ForeignExecutor.ForeignExecutor/" + method, {}, &request, &response,
                 [&](const grpc::Status& status) { code.set_value(status.error_code()); });
  // Blocks until the callback has run. That also keeps context, request and response alive for as
  // long as the call uses them, since it holds pointers to them.
  return code.get_future().get();
}

/// A socket on the IPv6 loopback address, bound to `port` by ::bind or ::connect; -1 if that failed.
int ipv6_loopback_socket(int port, int (*attach)(int, const sockaddr*, socklen_t)) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 address{.sin6_family = AF_INET6, .sin6_port = htons(port), .sin6_addr = in6addr_loopback};
  // On success the caller owns the descriptor and must close it.
  if (attach(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

/// Whether the peer closes the connection within `limit`. What it sends meanwhile is read and dropped.
bool closed_by_peer(int fd, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  for (std::array<char, 4096> bytes{};;) {
    // Rounds up, so that a remainder of 0.4 ms waits 1 ms and does not end the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    // Once the time is over, left may be negative, which poll would take as waiting forever; hence
    // the floor of 0. With a limit of 0 ms this is a single look at the current state.
    if (::poll(&ready, 1, static_cast<int>(std::max(left.count(), int64_t{0}))) != 1) return false;
    const ssize_t read = ::recv(fd, bytes.data(), bytes.size(), MSG_DONTWAIT);
    // Zero bytes mean an orderly close, and an error such as a reset counts as closed too. EAGAIN
    // only means that nothing was there to read, so the loop goes on.
    if (read == 0 || (read < 0 && errno != EAGAIN)) return true;
  }
}

TEST(Service, EndsAConnectionThatSendsNoPrefaceInTime) {
  using namespace std::chrono_literals;
  constexpr auto kLimit = 2s;
  // The settings frame consists largely of NUL bytes, so its length of 9 is given explicitly;
  // without it the string would end at the first one.
  const std::string preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", settings("\0\0\0\4\0\0\0\0\0", 9);
  const ForeignExecSerivce handler;
  const auto server = unwrap(ForeignExecutorServer::listen("127.0.0.1:0", handler, kLimit));
  NodeClient client(fmt::format("http://127.0.0.1:{}", server->port()));
  const auto connect = [&](const std::string& greeting) {
    const int fd = connect_to_loopback(server->port());
    EXPECT_EQ(::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL), std::ssize(greeting));
    return fd;
  };
  // Each of these stops at another point of the greeting: nothing at all (twice), part of the
  // preface, the whole preface without settings, and settings cut off after 4 of 9 bytes. All must
  // be closed at the limit, while greeted, which sent everything, stays open.
  const std::vector<int> silent = {connect(""), connect(""), connect(preface.substr(0, 16)), connect(preface),
                                   connect(preface + settings.substr(0, 4))};
  const int greeted = connect(preface + settings);
  // A look without waiting: none may be closed yet, and the heartbeat below is answered while they
  // hang.
  for (const int fd : silent) EXPECT_FALSE(closed_by_peer(fd, 0ms));
  EXPECT_EQ(heartbeat(client, "[]").kind(), 0);

  for (const int fd : silent) EXPECT_TRUE(closed_by_peer(fd, 5 * kLimit));
  EXPECT_FALSE(closed_by_peer(greeted, kLimit));
  EXPECT_EQ(heartbeat(client, "[]").kind(), 0);

  // One that still waits when the server stops is closed before the drain, which it does not hold up.
  const int waiting = connect("");
  EXPECT_FALSE(closed_by_peer(waiting, 0ms));
  spawn_and_wait(server->drain());
  EXPECT_TRUE(closed_by_peer(waiting, kLimit));
  for (const int fd : silent) ::close(fd);
  ::close(greeted);
  ::close(waiting);
}

TEST(Service, ListensOnIpv4Only) {
  const Node node;
  // Proves first that an IPv6 loopback connection works on this machine, using a listener of its
  // own. Without that, the refused connection to the node's port below would prove nothing. Port 0
  // lets the kernel choose, and getsockname tells which port it was.
  const int own = ipv6_loopback_socket(0, ::bind);
  ASSERT_EQ(::listen(own, 1), 0);
  sockaddr_in6 bound{};
  socklen_t length = sizeof bound;
  ::getsockname(own, reinterpret_cast<sockaddr*>(&bound), &length);
  const int reached = ipv6_loopback_socket(ntohs(bound.sin6_port), ::connect);
  ASSERT_GE(reached, 0) << "this machine has no IPv6 loopback to try";
  ::close(reached);
  ::close(own);

  EXPECT_TRUE(accepts_connections(node.port()));
  EXPECT_EQ(ipv6_loopback_socket(node.port(), ::connect), -1);
  EXPECT_THAT(node.client().run(series(0, 1)), IsOk());
}

TEST(Service, PreparesExecutesKeepsAliveAndStopsAFragment) {
  Node node;
  NodeClient client = node.client();
  PlanConfig settings = config();
  settings.instrument = true;
  settings.channel_size = UINT64_MAX;
  const std::string plan =
      task(R"({"from":-7,"to":-5,"transform":{"transform":"Modular"},"type":"Series"})", {}, {}, 9);
  const uint64_t id = unwrap(client.prepare(plan, settings));
  EXPECT_EQ(id, 1);

  // The s suffix applies to the whole joined literal and keeps the NUL bytes, which a plain
  // literal would cut at the first. Numbers are little-endian, so FE FF FF FF is -2. The series
  // runs from -7 up to but not including -5, which makes two rows.
  const std::string frame =
      "\0"                                  // data
      "\0\0\0\0\0\0\0\0"                    // the value
      "\1\0\0\0\0\0\0\0"                    // one column
      "\3"                                  // INT4
      "\0\0\0\0\0\0\0\0"                    // no validity
      "\2\0\0\0\0\0\0\0"                    // two rows
      "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s;  // -2, -1
  // A prepared task can be started more than once; the two rounds show up as "nloops":2 in the
  // counters that stop returns under the plan node's id, 9.
  for (int round = 0; round < 2; ++round) {
    ResponseStream stream = unwrap(client.start(id));
    const ForeignResponse response = unwrap(next_response(stream)).value();
    EXPECT_EQ(response.kind(), 0);
    EXPECT_EQ(response.body(), frame);
    EXPECT_FALSE(unwrap(next_response(stream)));
  }
  EXPECT_EQ(heartbeat(client, "[1,77]").SerializeAsString(), "");
  EXPECT_THAT(unwrap(client.stop(id)), testing::MatchesRegex(R"(\{"9":\{"first_tuple":\{"secs":0,"nanos":0\},)"
                                                             R"("counter":\{.*\},"ntuples":0,"nloops":2\}\})"));
  // The first stop has removed the task, so a second one finds nothing to report and is no error,
  // whereas executing the id is.
  EXPECT_EQ(unwrap(client.stop(id)), "");
  EXPECT_THAT(client.execute(id), FailsWith("Cannot find prepared task(1)"));

  EXPECT_EQ(node.process().signal_and_wait(SIGINT), 0);
  EXPECT_THAT(node.log(), AllOf(HasSubstr("Starting fe service, url: 0.0.0.0:"), HasSubstr("taskids: [1, 77]"),
                                HasSubstr(R"(task "test@9", recv command 'STOP')"), HasSubstr("Fe service quit\n")));
}

TEST(Service, RunsLimitOverProjectionOverSeriesWithParameters) {
  const Node node;
  const std::string labelled = projection(kEndless, not_(param(0, ColumnType::BOOL)), json_array({col(1), text("x")}));
  const std::string params =
      task_params({param_value(Value::of<ColumnType::BOOL>(false))}, {param_value(Value::of<ColumnType::INT8>(4095))});
  // Skipping 4095 rows and taking two gives the last row of the first block of 4096 and the first
  // row of the second, so the limit has to work across a block border. The filter is "not false"
  // and keeps each row.
  EXPECT_EQ(rows_of(node.client().run(limit(labelled, extern_param(0, ColumnType::INT8), i4(2)), config(), params)),
            (Rows{"4095|x", "4096|x"}));
}

TEST(Service, EveryBadRequestGetsItsErrorAndTheNodeServesOn) {
  const Node node;
  NodeClient client = node.client();
  EXPECT_THAT(client.prepare(R"({"url":"mysql://root:secret@db/x")"), FailsWith("EOF while parsing"));
  EXPECT_THAT(client.prepare(task(R"({"type":"HashShuffle"})")), FailsWith("unknown variant `HashShuffle`, expected"));
  PlanConfig no_room = config();
  no_room.channel_size = 0;
  EXPECT_THAT(client.prepare(series(0, 1), no_room), FailsWith("channel_size must be at least 1"));

  // Pads the plan with 20 MiB of spaces, which JSON ignores but which exceeds gRPC's default limit
  // of 4 MiB for a received message.
  const uint64_t id = unwrap(client.prepare(series(0, 1) + std::string(20 << 20, ' ')));
  EXPECT_THAT(client.execute(id, R"({"exec_params":[]})"), FailsWith("missing field `extern_params`"));
  EXPECT_THAT(client.execute(id, R"({"exec_params":[{"COLUMN":{"atttype":"INT4","array":[]}}],"extern_params":[]})"),
              FailsWith("not implemented: deserialize array"));
  EXPECT_EQ(heartbeat(client, "[-1]").kind(), 1);

  EXPECT_EQ(raw_call(node, "prepare", ""), grpc::UNIMPLEMENTED);
  // The message announces five bytes and brings two. The literal is split because a and b are hex
  // digits and would otherwise be read as part of \x05.
  EXPECT_EQ(raw_call(node, "Prepare",
                     "\x0A\x05"
                     "ab"),
            grpc::INTERNAL);
  EXPECT_EQ(raw_call(node, "Stop", "\x0A\x01x"), grpc::INTERNAL);
  // The length 127 matches the content, so it is the gzip compression that gets refused here and
  // not the message.
  EXPECT_EQ(raw_call(node, "Heartbeat", "\x0A\x7F" + std::string(127, ' '), true), grpc::UNIMPLEMENTED);

  // The task prepared before the bad requests still runs and yields its one block.
  EXPECT_EQ(unwrap(client.execute(id)).size(), 1);
  EXPECT_THAT(node.log(), AllOf(HasSubstr("mysql://root:***@db/x"), Not(HasSubstr("secret"))));
}

TEST(Service, NoPasswordReachesTheLogOrTheCaller) {
  const Node node;
  NodeClient client = node.client();
  // These lack the form of a proper URL, so masking can't rely on parsing one; root:secret@db must
  // still be logged as root:***@db.
  for (const std::string url : {"mysql:root:secret@db", "mysql:/root:secret@db", "root:secret@db"}) {
    std::string plan = series(0, 1);
    plan.replace(plan.find(R"("name":"test")"), 13, fmt::format(R"("name":"{}")", url));
    // Asks for a parameter that execute does not supply, so the failure is sure to come and its
    // text can be searched for the password.
    plan.replace(plan.find(R"("paramset":[])"), 13, R"("paramset":[0])");
    plan.replace(plan.find(R"("type":"Series")"), 15, fmt::format(R"("type":"Series","url":"{}")", url));
    const auto answer = client.execute(unwrap(client.prepare(plan)));
    EXPECT_THAT(answer, FailsWith("start command miss paramter(0)"));
    EXPECT_THAT(answer.error().to_string(), Not(HasSubstr("secret")));
  }
  EXPECT_THAT(node.log(), AllOf(HasSubstr(" miss paramter(0)"), HasSubstr("Receive plan"), HasSubstr("begin task: "),
                                HasSubstr("mysql:***@db"), HasSubstr("root:***@db"), Not(HasSubstr("secret"))));
}

TEST(Service, StopCancelsTheWholeSessionUntilItsLastTaskIsGone) {
  const Node node;
  NodeClient client = node.client();
  const uint64_t first = unwrap(client.prepare(series(0, 1), config(), "query"));
  const uint64_t second = unwrap(client.prepare(series(0, 1), config(), "query"));
  // Both tasks belong to the session "query". Stopping the first cancels the second as well, and
  // the name becomes usable again only when the second has been stopped too.
  EXPECT_EQ(unwrap(client.stop(first)), "{}");
  EXPECT_THAT(client.execute(second), FailsWith("Task cancel"));
  unwrap(client.stop(second));
  EXPECT_THAT(client.execute(unwrap(client.prepare(series(0, 1), config(), "query"))), IsOk());
}

TEST(Service, ACallerThatVanishesOrStallsHoldsNothingUp) {
  const Node node;
  NodeClient client = node.client();
  const uint64_t id = unwrap(client.prepare(kEndless));
  {
    // The stream is destroyed at the end of this block with nearly all rows unread. The same id
    // must be startable again afterwards.
    ResponseStream abandoned = unwrap(client.start(id));
    ASSERT_TRUE(unwrap(next_response(abandoned)));
  }
  ResponseStream stalled = unwrap(client.start(id));
  ASSERT_TRUE(unwrap(next_response(stalled)));
  // The stop comes from another client while stalled has rows waiting that nobody reads, so the
  // task has to be woken from a full channel or stream.
  EXPECT_THAT(node.client().stop(id), IsOk());
  EXPECT_THAT(collect(stalled), FailsWith("Task cancel"));
}

TEST(Service, AnExecuteThatRacesStopIsNeverAnEmptySuccess) {
  const Node node({.log_level = "error"});
  NodeClient client = node.client();
  NodeClient stopper = node.client();
  for (int round = 0; round < 200; ++round) {
    const uint64_t id = unwrap(client.prepare(series(0, 1)));
    ResponseStream stream = unwrap(client.start(id));
    unwrap(stopper.stop(id));
    const auto blocks = collect(stream);
    // Either outcome of the race is fine, an error or the complete single block. What must not
    // happen is a stream that ends normally with no block, which a caller would take for an empty
    // result.
    ASSERT_TRUE(!blocks || blocks->size() == 1);
  }
}

TEST(Service, ShutdownLetsOpenStreamsFinishAndDropsPreparedTasks) {
  Node node;
  NodeClient client = node.client();
  unwrap(client.prepare(limit(kEndless, "null", "null")));
  // 4096 * 2000 rows make 2000 blocks; one is read before the signal, which leaves the 1999
  // expected below. The plan prepared before it is never started and has to be dropped at
  // shutdown.
  ResponseStream stream = unwrap(client.start(unwrap(client.prepare(series(0, 4096 * 2000)))));
  ASSERT_TRUE(unwrap(next_response(stream)));
  ::kill(node.process().pid(), SIGTERM);
  // Waits for the signal to be seen before reading on, so that the rest of the stream really is
  // delivered during the shutdown.
  ASSERT_TRUE(eventually([&] { return node.log().contains("got shutdown SIGNAL"); }));
  EXPECT_EQ(unwrap(collect(stream)).size(), 1999);
  EXPECT_EQ(node.process().wait(), 0);
  EXPECT_THAT(node.log(), AllOf(HasSubstr("command channel broken, quit"), Not(HasSubstr("abandoning"))));
}

TEST(Service, ANodeThatCannotListenSaysSoAndStillShutsDown) {
  const Node first;
  const TempDir tables;
  // The first port is already in use. 65536 passes the option check, whose range includes it, but
  // is no TCP port, so the failure comes at listening; 0 is refused by the option check itself.
  // The directory name holds characters that must be escaped in the log.
  for (const int port : {first.port(), 65536}) {
    Process second(Node::command(port, tables.path(), "/no\tsuch 'dir' \"\\\x01\xFF"));
    EXPECT_TRUE(eventually([&] { return second.output().contains("Fe service quit with error: "); }));
    EXPECT_THAT(second.output(), HasSubstr(R"(failed to set ostrevin_data_dir to "/no\tsuch 'dir' \"\\\x01\xff")"));
    EXPECT_EQ(second.signal_and_wait(SIGTERM), 0);
  }
  Process refused(Node::command(0, tables.path(), "/tmp"));
  EXPECT_NE(refused.wait(), 0);
  EXPECT_THAT(refused.output(), HasSubstr("'--velmora_sn_port' needs a number from 1 to 65536"));
}

TEST(Client, ReachesAPeerAgainOnceItIsBack) {
  std::optional<Node> node(std::in_place);
  const Node::Options same_port{.port = node->port()};
  const std::string url = node->url();
  // Getting a connection and putting it back leaves one in the cache before the peer is killed.
  put_connection(url, unwrap(spawn_and_wait(get_connection(url))));
  NodeClient client = node->client();
  node->kill();
  // The first call may fail in whatever way the broken connection shows itself, so no text is
  // checked; from the second on, the peer is known to be unreachable.
  EXPECT_FALSE(client.run(series(0, 1)));
  EXPECT_THAT(client.run(series(0, 1)), FailsWith("Service was not ready: "));
  EXPECT_TRUE(get_cached_connection(url));
  EXPECT_FALSE(spawn_and_wait(get_connection(url)));
  EXPECT_THAT(spawn_and_wait(get_connection("unix:/tmp/x")), FailsWith("invalid URI"));

  node.emplace(same_port);
  EXPECT_THAT(client.run(series(0, 1)), IsOk());
}

TEST(Client, ClosesAConnectionIdleForFiveMinutes) {
  const auto descriptors = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
  const Node node;
  const std::string url = node.url();
  // Held for the whole test, so the descriptors that gRPC opens for itself are already part of
  // before. Those that directory_iterator uses count in each measurement alike.
  const ForeignExecutorClient busy = unwrap(spawn_and_wait(get_connection(url)));  // so that gRPC has started
  const auto before = descriptors();
  put_connection(url, unwrap(spawn_and_wait(get_connection(url))));
  EXPECT_GT(descriptors(), before);

  close_idle_connections(Clock::now() + std::chrono::minutes(4));
  std::optional<ForeignExecutorClient> kept = get_cached_connection(url);
  ASSERT_TRUE(kept);
  // Goes back into the cache, or the check after six minutes would find it empty for the wrong
  // reason.
  put_connection(url, *std::move(kept));
  close_idle_connections(Clock::now() + std::chrono::minutes(6));
  EXPECT_FALSE(get_cached_connection(url));
  EXPECT_TRUE(eventually([&] { return descriptors() <= before; }));
}

TEST(Service, APanicIsPlacedWithinTheSourceTree) {
  Node node;
  // A nest parameter of another type than the one it stands for is a broken invariant of the plan.
  const auto answer =
      node.client().run(nestloop(series(0, 2), series(0, 1), {.nest_params = {{0, outer_col(1, ColumnType::INT8)}}}));
  ASSERT_FALSE(answer);
  const std::string text = answer.error().to_string();
  EXPECT_THAT(text, HasSubstr("# engine/src/scalar/constant.cpp:"));
  EXPECT_THAT(node.log(), HasSubstr("# engine/src/scalar/constant.cpp:"));

  // So is every frame of the stack that comes with it.
  size_t frames = 0;
  // The marker is 5 characters long and "engine/src/" 11, which gives the offsets below.
  for (size_t at = text.find("\t at "); at != std::string::npos; at = text.find("\t at ", at + 1), ++frames) {
    EXPECT_EQ(text.substr(at + 5, 11), "engine/src/") << text.substr(at, text.find('\n', at) - at);
  }
  // Without a single frame the loop would have checked nothing and passed.
  EXPECT_GT(frames, 0U) << text;
}

}  // namespace
}  // namespace velmora::test
