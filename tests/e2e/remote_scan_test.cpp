/*
 * Runs remote scan plans against a real MariaDB server and checks the rows, the error texts and
 * what reaches the log. remote_scan builds a plan as JSON text, and the fixture sends it to a node
 * that connects through a SnapshotRelay, so a test can read the statements that passed, count
 * connections and cut them. The pool test calls run in its own process instead. The tests outside
 * the fixture start their own nodes, because they need a TLS server, odd URLs or a server that
 * stays silent.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/snapshot_relay.h"
#include "plan/remote/conn.h"
#include "support/mariadb.h"
#include "support/matchers.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// The query goes through json::to_string, so quotes in it are escaped, whereas url and quals are
// pasted in as they stand: quals must already be JSON, and url must hold no character that JSON
// would escape. The fixed snapshot 42 is the number that ReadsEveryTypeAndBindsEveryParameter
// looks for in the transaction statement.
std::string remote_scan(const std::string& url, const std::string& query, const std::vector<ColumnType>& types,
                        const JsonList& params = {}, const std::string& quals = "null") {
  return task(fmt::format(R"({{"type":"RemoteScan","database_url":"{}","query":{},"query_params":{},"result_type":{},)"
                          R"("quals":{},"snapshot":42}})",
                          url, json::to_string(query), json_array(params), json::to_string(types), quals));
}

class RemoteScan : public testing::Test {
 protected:
  RemoteScan() {
    // The password holds an @, the character that also ends the user part of a URL, so url_of has
    // to write it as %40.
    server.sql(
        "create database shop; create user reader@'127.0.0.1' identified by 'top@secret';"
        "grant select on shop.* to reader@'127.0.0.1';");
  }
  // Runs after each test of the fixture, so a password in the node's log fails even a test that
  // never looks at the log. The wrong password tried below, wrongsecret, contains the same word
  // and is covered too.
  ~RemoteScan() noexcept override { EXPECT_THAT(node.log(), Not(HasSubstr("secret"))); }

  static std::string url_of(int port, const std::string& password = "top%40secret") {
    return fmt::format("mysql://reader:{}@127.0.0.1:{}/shop", password, port);
  }

  Result<std::vector<DataBlock>> select(const std::string& query, const std::vector<ColumnType>& types,
                                        const JsonList& params = {}) {
    return client.run(remote_scan(url, query, types, params));
  }

  // The order of these members matters: relay needs the port of the running server, url the port
  // of the relay, and client the node. Destruction runs in reverse, so the client goes before its
  // node and the relay before the server.
  MariaDb server{{"--skip-name-resolve"}};
  SnapshotRelay relay{server.port()};
  const std::string url = url_of(relay.port());
  Node node;
  NodeClient client = node.client();
};

TEST_F(RemoteScan, ReadsEveryTypeAndBindsEveryParameter) {
  server.sql(R"(use shop;
    create table t (b tinyint, s bigint, i int unsigned, l bigint unsigned, f float, d double, n decimal(30,4), day date,
                    t time(6), dt datetime(6), ts timestamp null, v longtext);
    insert into t values (2, 70000, 4294967295, 9223372036854775807, 1.5, 0.1, -12345678901234567890.5, '1999-12-31',
                          '01:00:00.000002', '2000-01-01 00:00:00.000001', '2000-01-02', 'żółw😀'); insert into t values ();)");
  // There are thirteen types for twelve columns: INTERVAL has no column in the result and comes
  // out as NULL. Integers wider than their target keep the low bits, so 70000 as INT2 gives 70000
  // - 65536 = 4464, and 4294967295 as INT4 gives -1. Dates count days and timestamps microseconds
  // from 2000-01-01, so 1999-12-31 is -1 and 2000-01-02 is 86400000000.
  const std::vector types = {BOOL, INT2, INT4,      INT8,        FLOAT4, FLOAT8,  DECIMAL,
                             DATE, TIME, TIMESTAMP, TIMESTAMPTZ, BINARY, INTERVAL};
  EXPECT_EQ(
      rows_of(select("select * from t", types)),
      (Rows{"true|4464|-1|9223372036854775807|1.5|0.1|-12345678901234567890.5|-1|3600000002|1|86400000000|żółw😀|NULL",
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"}));
  // The order counts: the setting must come before the transaction that names the plan's snapshot,
  // and a commit ends the scan.
  EXPECT_THAT(relay.take_statements(), testing::ElementsAre("set enable_sliced_cursors = true",
                                                            "start transaction read only from session 42", "commit"));

  // Parameters bind by position, even where the query uses names: the second :a takes the third
  // parameter, INT64_MIN, not the first one again. The ':c' inside quotes is plain text and takes
  // none, which leaves eleven placeholders for these eleven values.
  const JsonList params = {boolean(true),
                           i2(-2),
                           i8(INT64_MIN),
                           f4(0.5F),
                           f8(1e100),
                           constant<DECIMAL>(decimal_bytes("-0.25")),
                           text("'; --"),
                           constant<DATE>(60),
                           constant<TIME>(-90'000'000'001),
                           constant<TIMESTAMPTZ>(-1),
                           null_of(INT4)};
  // Day 60 is 2000-03-01, as January has 31 days and February 29 in that year. The time of
  // -90000000001 microseconds is 25 hours and one microsecond below zero, and the timestamp -1 is
  // the last microsecond of 1999.
  EXPECT_EQ(rows_of(select("select concat_ws('|', :a, :b, :a, ?, ?, ?, ?, date(?), ?, ?, isnull(?), ':c')", {BINARY},
                           params)),
            Rows{"1|-2|-9223372036854775808|0.5|1e100|-0.25|'; --|2000-03-01|-25:00:00.000001|1999-12-31 "
                 "23:59:59.999999|1|:c"});

  // Values grow from 0 to 900 * 900 = 810000 bytes within one result, so a row may be far larger
  // than those before it.
  const Rows growing = rows_of(select("select repeat('x', seq * seq), seq from seq_0_to_900", {BINARY, INT4}));
  // ASSERT_TRUE on a comparison, unlike ASSERT_EQ, does not print both strings on a mismatch, and
  // they may be 810000 characters long.
  for (size_t row = 0; row <= 900; ++row) ASSERT_TRUE(growing.at(row) == fmt::format("{:x>{}}|{}", "", row * row, row));

  // 4097 rows are one more than the 4096 that fit in a block. The filter keeps the single row
  // below 2, yet two blocks are expected: the second arrives although the filter leaves nothing in
  // it.
  const auto filtered =
      client.run(remote_scan(url, "select seq from seq_1_to_4097", {INT4}, {}, op("LTi4i4", {col(1), i4(2)})));
  EXPECT_EQ(rows_of(filtered), Rows{"1"});
  EXPECT_EQ(filtered->size(), 2);
  // The four scans above shared one connection, so each gave it back in a state the next could
  // use.
  EXPECT_EQ(relay.connections(), 1);
}

TEST_F(RemoteScan, WhatCannotBeDoneIsAnErrorAndTheNextQueryWorks) {
  // The entries that use server.port() go round the relay and meet the bare server, which does not
  // know the first statement of a scan. The subquery in the last entry yields one row until s.seq
  // passes 9000 and two after that, so its error comes up in the middle of a result, not at its
  // start.
  const std::pair<std::string, std::string> cases[] = {
      {remote_scan(url_of(server.port()), "select 1", {INT4}), "Unknown system variable 'enable_sliced_cursors'"},
      {remote_scan(url_of(server.port()) + "?compress=true", "select 1", {INT4}), "Unknown system variable"},
      {remote_scan(url_of(server.port()) + "?require_ssl=true&verify_ca=false", "select 1", {INT4}), "TLS"},
      {remote_scan(url_of(relay.port(), "wrongsecret"), "select 1", {INT4}), "Access denied"},
      {remote_scan(url_of(free_port()), "select 1", {INT4}), "Can't connect"},
      {remote_scan(url + "?nonsense", "select 1", {INT4}), "invalid database URL"},
      {remote_scan(url + "@x?compress=false", "select 1", {INT4}), "to database 'shop@x'"},
      {remote_scan(url, "selec 1", {INT4}), "<Internal error> ERROR 1064"},
      {remote_scan(url, "select ?, ?", {INT4}, {i4(1)}), "takes 2 parameters, but 1 were given"},
      {remote_scan(url, "select ?", {DATE}, {constant<DATE>(INT32_MAX)}), "Timestamp out of range."},
      {remote_scan(url, "select ?", {DATE}, {constant<TIMESTAMP>(INT64_MIN)}), "Timestamp out of range."},
      {remote_scan(url, "select 1", {FLOAT8}), "not implemented: convert Int(1) to column of 'FLOAT8'"},
      {remote_scan(url, "select ~0", {INT8}), "not implemented: convert UInt("},
      {remote_scan(url, "select 1", {DECIMAL}), "to column with type 'DECIMAL' "},
      {remote_scan(url, "select 'abc'", {DECIMAL}), "invalid input syntax for type decimal"},
      {remote_scan(url, "select time'-00:00:01'", {TIME}), "got negative time from mysql"},
      {remote_scan(url, "select time'25:00:00'", {TIME}), "time field value out of range"},
      {remote_scan(url, "select 1", {INT4}, {}, param(0, BOOL)), "missing param: "},
      {remote_scan(url, "select (select 1 from seq_1_to_2 t where t.seq = 1 or s.seq > 9000) from seq_1_to_9999 s",
                   {INT4}),
       "more than 1 row"},
  };
  for (const auto& [plan, text] : cases) {
    EXPECT_THAT(client.run(plan), AllOf(FailsWith(text), Not(FailsWith("secret"))));
    // Checks after each failure that the fixture's ordinary URL still works, so an error must not
    // leave an unusable connection behind for the next scan.
    EXPECT_EQ(rows_of(select("select 1", {INT4})), Rows{"1"}) << text;
  }
  // Cuts the connection that the last select left in the pool. The next select must notice that
  // and still succeed.
  relay.break_connections();
  EXPECT_EQ(rows_of(select("select 2", {INT4})), Rows{"2"});
}

TEST_F(RemoteScan, StreamsAnEndlessResultAndEndsWithItsConsumerItsConnectionOrItsTask) {
  const std::string endless = remote_scan(url, "select seq from seq_1_to_100000000000", {INT8});
  // Skips 100000 rows and takes one; as the sequence starts at 1, that row is 100001. The call
  // returns only if the scan stops once the limit is met.
  EXPECT_EQ(rows_of(client.run(limit(endless, i4(100'000), i4(1)))), Rows{"100001"});

  ResponseStream cut = unwrap(client.start(unwrap(client.prepare(endless))));
  // One response must arrive before the cut, so that the loss hits a result that is already
  // flowing and not the connecting phase.
  ASSERT_TRUE(unwrap(next_response(cut)));
  relay.break_connections();
  EXPECT_THAT(collect(cut), FailsWith("Lost connection"));

  const uint64_t id = unwrap(client.prepare(remote_scan(url, "select sleep(1000)", {INT4})));
  ResponseStream silent = unwrap(client.start(id));
  // Waits until the server itself lists the sleeping query. Stopping earlier might cancel the task
  // before it had sent anything, and the wait on a silent server would go untested.
  ASSERT_TRUE(eventually([&] { return server.sql("show processlist").contains("sleep(1000)"); }));
  EXPECT_THAT(client.stop(id), IsOk());
  EXPECT_THAT(collect(silent), FailsWith("Task cancel"));
}

TEST_F(RemoteScan, EveryExecutionStartsFromAFreshSession) {
  server.sql("use shop; create table stamps (ts timestamp); insert into stamps values ('2000-01-01 00:00:00');");
  // Leaves three kinds of session state behind: a time zone, a user variable and, in the next
  // scan, a named lock. With any of them kept, the row below would differ: ts would shift by the
  // zone, @seen would be 1, or is_used_lock would name the holder.
  EXPECT_THAT(select("set time_zone = '+05:00', @seen = 1", {}), IsOk());
  EXPECT_EQ(rows_of(select("select get_lock('held', 0)", {INT4})), Rows{"1"});
  EXPECT_EQ(rows_of(select("select ts, @seen, is_used_lock('held') is null from stamps", {TIMESTAMP, BINARY, INT4})),
            Rows{"0|NULL|1"});
  // Together with the row above, this shows that the state was cleared on the same connection and
  // not by opening a new one.
  EXPECT_EQ(relay.connections(), 1);
}

// In this process, which the test can tell the time.
TEST_F(RemoteScan, ClosesAPooledConnectionIdleForFiveMinutes) {
  const auto sessions = [&] {
    return server.sql("select count(*) from information_schema.processlist where user = 'reader'");
  };
  EXPECT_EQ(rows_of(run(remote_scan(url, "select 1", {INT4}))), Rows{"1"});
  // The time is passed in, so four and six minutes can be tried without waiting: at four the
  // session must survive, at six it must go. The server drops it a little after the socket closes,
  // hence the eventually below.
  close_idle_connections_of_pools(Clock::now() + std::chrono::minutes(4));
  EXPECT_EQ(sessions(), "1\n");
  close_idle_connections_of_pools(Clock::now() + std::chrono::minutes(6));
  EXPECT_TRUE(eventually([&] { return sessions() == "0\n"; }));
  EXPECT_EQ(rows_of(run(remote_scan(url, "select 2", {INT4}))), Rows{"2"});
  // The second connection is the one opened for "select 2", after the first was closed.
  EXPECT_EQ(relay.connections(), 2);
}

// Fixed-width result columns carry a bitmap in the stream also without a NULL; byte strings and BOOL only with one.
TEST_F(RemoteScan, ResultColumnsKeepTheirValidityBitmaps) {
  const std::vector types = {INT4, FLOAT8, TIMESTAMP, BINARY, DECIMAL, BOOL};
  for (const int rows : {3, 4}) {  // the fourth row is NULL
    const std::vector<DataBlock> blocks =
        unwrap(select(fmt::format("select if(seq < 4, seq, null), if(seq < 4, seq / 2e0, null), "
                                  "if(seq < 4, timestamp'2000-01-01 00:00:00', null), if(seq < 4, 'v', null), "
                                  "if(seq < 4, 1.5, null), if(seq < 4, seq > 1, null) from seq_1_to_{}",
                                  rows),
                      types));
    ASSERT_EQ(blocks.size(), 1);
    for (size_t column = 0; column < types.size(); ++column) {
      const Validity& validity = blocks[0].column(column).validity();
      // With three rows nothing is NULL, so just columns 0 to 2, INT4, FLOAT8 and TIMESTAMP, have
      // a bitmap. With four rows the last is NULL throughout and each of the six columns needs
      // one.
      EXPECT_EQ(validity.has_value(), rows == 4 || column < 3) << "column " << column;
      if (validity) EXPECT_EQ(validity->len(), rows);
    }
  }
}

TEST(RemoteScanTls, FilesThatAreNotRegularAreRefusedAndHoldNothingUp) {
  const TempDir files;
  const std::string ca = files.path() / "ca@tls.pem", key = files.path() / "key.pem", fifo = files.path() / "fifo";
  // The certificate is self-signed, so the same file serves as the server's certificate and as the
  // client's ssl_ca. The scans address the server by IP, which is why the IP is also listed as a
  // subjectAltName.
  Process openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", ca});
  ASSERT_EQ(openssl.wait(), 0) << openssl.output();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const MariaDb server({"--skip-name-resolve", "--ssl-cert=" + ca, "--ssl-key=" + key});
  server.sql("create user reader@'127.0.0.1' identified by 'pw'");
  const Node node;
  NodeClient client = node.client();

  const auto scan = [&](const std::string& file) {
    return client.run(
        remote_scan(fmt::format("mysql://reader:pw@127.0.0.1:{}/?require_ssl=true&ssl_ca={}", server.port(), file),
                    "select 1", {INT4}));
  };
  // Opening a fifo that has no writer blocks, and /dev/zero never ends, so either would hang a
  // reader that did not check the kind of file first.
  for (const std::string& file : {fifo, files.path().string(), std::string("/dev/zero")}) {
    EXPECT_THAT(scan(file), FailsWith("the ssl_ca option names no regular file")) << file;
  }
  EXPECT_THAT(scan(files.path() / "none"), FailsWith("the ssl_ca file cannot be read: No such file"));
  // The server is reached, and refuses what it does not know.
  EXPECT_THAT(scan(ca), FailsWith("Unknown system variable 'enable_sliced_cursors'"));
}

TEST(RemoteScanUrl, NoPasswordOptionReachesTheLogOrTheCaller) {
  const Node node;
  NodeClient client = node.client();
  // Each password holds "zq", percent-encoded or not.
  const std::string urls[] = {
      "mysql://u@127.0.0.1/db?password=zq",
      "mysql://u@127.0.0.1:1/db?compress=true&PassWord=zq:x@y&verify_ca=false",
      "mysql://u@127.0.0.1:1/d@b?pass%77ord=z%71&password=%7Aq",
      "mysql://u:zq@127.0.0.1:1/?password=zq@h:1",
  };
  for (const std::string& url : urls) {
    std::string plan = remote_scan(url, "select 1", {INT4});
    // Puts the URL in the plan's name as well, so that it must be masked outside database_url too.
    // Both the search text and the one for paramset below are 13 characters long, which is the
    // count replace needs.
    plan.replace(plan.find(R"("name":"test")"), 13, fmt::format(R"("name":"{}")", url));
    const auto refused = client.run(plan);
    EXPECT_THAT(refused, FailsWith("invalid database URL")) << url;
    EXPECT_THAT(refused.error().to_string(), Not(HasSubstr("zq"))) << url;
    // Now the plan asks for parameter 0, which nobody supplies, so the start fails with a
    // different error that must hide the password as well.
    plan.replace(plan.find(R"("paramset":[])"), 13, R"("paramset":[0])");
    const auto answer = client.run(plan);
    EXPECT_THAT(answer, FailsWith("start command miss paramter(0)")) << url;
    EXPECT_THAT(answer.error().to_string(), Not(HasSubstr("zq"))) << url;
  }
  // The mask replaces the value alone: the option's name stays as it was written, with its
  // capitals or its percent-encoding, and the options after it stay readable.
  EXPECT_THAT(node.log(), AllOf(HasSubstr(" miss paramter(0)"), HasSubstr("Receive plan"), HasSubstr("execute query: "),
                                HasSubstr("?password=***"), HasSubstr("&PassWord=***&verify_ca=false"),
                                HasSubstr("pass%77ord=***&password=***"), Not(HasSubstr("zq")), Not(HasSubstr("z%71")),
                                Not(HasSubstr("%7Aq"))));
}

TEST(RemoteScanStop, IsNotHeldUpByAServerThatDoesNotAnswer) {
  const int port = free_port();
  const int listener = listen_on_loopback(port);
  ASSERT_GE(listener, 0);
  const Node node;
  NodeClient client = node.client();
  const uint64_t id =
      unwrap(client.prepare(remote_scan(fmt::format("mysql://u:p@127.0.0.1:{}/", port), "select 1", {INT4})));
  ResponseStream silent = unwrap(client.start(id));
  // Returns once the node has connected, so the stop below finds the scan waiting for a greeting
  // that never comes, as in this protocol the server speaks first.
  const int connection = ::accept(listener, nullptr, nullptr);  // and never answered
  EXPECT_THAT(client.stop(id), IsOk());
  EXPECT_THAT(collect(silent), FailsWith("Task cancel"));
  ::close(connection);
  ::close(listener);
}

}  // namespace
}  // namespace velmora::test
