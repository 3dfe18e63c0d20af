/*
 * Reads stored tables through sequential scan plans and through cursors used directly, and checks
 * values, errors, snapshots, locks and early ends. The plan tests hand a scan to run or
 * PreparedTask and compare the printed rows. The cursor tests open a cursor on the runtime, set
 * its output columns, and only then read, either block by block into a column builder or as a
 * stream into a channel. Most tests fill one table named t, which the fixture's storage holds.
 */
#include <future>

#include "runtime/spawn.h"
#include "support/local_storage.h"
#include "support/matchers.h"
#include "support/plans.h"
#include "support/tables.h"
#include "task/session.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using host::Connection;
using namespace std::chrono_literals;

const ReadFields kId{{"id", INT4}};

class Scan : public testing::Test {
 protected:
  /// The table t (id) with the numbers from 0.
  host::dict_table_t& numbers(int count) {
    std::string rows;
    for (int id = 0; id < count; ++id) rows += fmt::format("{}\n", id);
    return storage_.add("t", "id int primary key", rows);
  }

  // Opening runs as a task on the runtime while the caller waits. The Result is passed on
  // unopened, so a test can also check a failure.
  static Result<std::unique_ptr<IndexCursor>> open_index(const std::string& index, bool index_only = false) {
    return spawn_and_wait(INDEX_CURSOR_OPEN(Session::new_with_uuid("scan"), "db", "t", index, index_only, 0));
  }

  LocalStorage storage_;
};

TEST_F(Scan, ConvertsAColumnToTheTypeThatIsAskedFor) {
  storage_.add("t", "i bigint, n decimal(6,2), w decimal(30,10), s varchar(9), d date",
               "70000\t-2.50\t12345678901234567890.5\t7.25\t2000-01-02\n\\N\t\\N\t\\N\t\\N\t\\N\n");
  // INT2 keeps the low 16 bits, 70000 - 65536 = 4464. -2.50 rounds away from zero to -3, and only
  // the text form keeps its last 0. Timestamps count microseconds from 2000-01-01, so the next day
  // is 86400000000. The number 70000 is no valid date and reads as -730517, the value of
  // 0000-00-00.
  const std::pair<ReadFields, std::string> cases[] = {
      {{{"i", BOOL}, {"i", INT2}, {"i", FLOAT4}, {"i", DECIMAL}, {"i", BINARY}}, "true|4464|70000|70000|70000"},
      {{{"n", DECIMAL}, {"n", INT4}, {"n", FLOAT8}, {"n", BINARY}}, "-2.5|-3|-2.5|-2.50"},
      {{{"w", DECIMAL}, {"s", DECIMAL}, {"s", INT8}}, "12345678901234567890.5|7.25|7"},
      {{{"d", TIMESTAMPTZ}, {"d", TIME}, {"d", INT4}, {"i", DATE}}, "86400000000|0|20000102|-730517"},
  };
  for (const auto& [fields, row] : cases) {
    // The second stored row is all NULL, and each conversion has to leave it so.
    const std::string nulls = fmt::format("{}", fmt::join(Rows(fields.size(), "NULL"), "|"));
    EXPECT_EQ(rows_of(run(seqscan("db", "t", fields))), (Rows{row, nulls}));
  }
}

TEST_F(Scan, FiltersAndProjectsAndSendsNoEmptyBlocks) {
  numbers(50'000);
  // Only the last id, 49999, passes the filter, and the target list makes it 50000. The blocks
  // that lose all their rows must not be sent, so a single block arrives however many readers are
  // asked for.
  const SeqScanOptions options{.parallelism = UINT64_MAX,
                               .quals = op("GEi4i4", {col(1), extern_param(0)}),
                               .targetlist = json_array({op("Plusi4", {col(1), i4(1)})})};
  const std::string params = task_params({}, {param_value(Value::of<INT4>(49'999))});
  const auto blocks = run(seqscan("db", "t", kId, options), config(), params);
  EXPECT_EQ(rows_of(blocks), Rows{"50000"});
  EXPECT_EQ(blocks->size(), 1);
  EXPECT_TRUE(unwrap(run(seqscan("db", "t", {}))).empty());
}

TEST_F(Scan, ReportsWhatGoesWrong) {
  numbers(10);
  const std::string infinity = constant<DATE>(INT32_MAX);
  const std::pair<std::string, std::string> cases[] = {
      {seqscan("db", "u", kId), "failed to open cursor of table u, errno: 1146, message: Table 'db.u' doesn't exist"},
      {seqscan("db", R"(t\u0000)", kId), "nul byte found in provided data at position: 1"},
      {seqscan("db", "t", {{"ID", INT4}}), "cannot set column \"ID\" to be the output of cursor"},
      {seqscan("db", "t", {{"id", INTERVAL}}), "not implemented: read an INTERVAL"},
      {seqscan("db", "t", kId, {.targetlist = json_array({op("SubDate", {infinity, infinity})})}), "infinite dates"},
  };
  for (const auto& [plan, message] : cases) EXPECT_THAT(run(plan), FailsWith(message));

  // The filter runs on a reader thread, but its panic is the task's.
  const PreparedTask not_boolean(seqscan("db", "t", kId, {.quals = col(1)}));
  // A panic arrives as a TextItem in place of a block.
  EXPECT_TRUE(std::holds_alternative<TextItem>(not_boolean.start().blocking_recv().value()));
}

TEST_F(Scan, KeepsItsSnapshotAcrossExecutionsOrSharesADonors) {
  numbers(1);
  Connection donor, writer;
  // Has to come before the writer commits, so that the donor's snapshot lacks row 1.
  donor.begin();
  const PreparedTask prepared(seqscan("db", "t", kId));
  EXPECT_EQ(rows_of(prepared.execute()), Rows{"0"});
  writer.insert("db/t", {"1"});
  writer.commit();
  EXPECT_EQ(rows_of(prepared.execute()), Rows{"0"});
  // A new plan takes a new snapshot and sees the committed row, which shows that the old result
  // above is not due to a missing insert.
  EXPECT_EQ(rows_of(run(seqscan("db", "t", kId))), (Rows{"0", "1"}));
  EXPECT_EQ(rows_of(run(seqscan("db", "t", kId, {.snapshot_donor = donor.id()}))), Rows{"0"});
}

TEST_F(Scan, WaitsForALockedTableUntilItIsFreeOrTheSessionIsCancelled) {
  numbers(1);
  Connection other;
  other.lock_table("db/t");
  const PreparedTask patient(seqscan("db", "t", kId)), cancelled(seqscan("db", "t", kId));
  auto patient_result = std::async([&] { return patient.execute(); });
  auto cancelled_result = std::async([&] { return cancelled.execute(); });
  // A timeout means that the scan is still waiting for the lock.
  EXPECT_EQ(cancelled_result.wait_for(200ms), std::future_status::timeout);
  // The cancel has to come before the commit that frees the table, or this scan would simply
  // succeed.
  cancelled.session().cancel();
  EXPECT_THAT(cancelled_result.get(), FailsWith("errno: 1205"));
  other.commit();
  EXPECT_EQ(rows_of(patient_result.get()), Rows{"0"});
}

TEST_F(Scan, ReadersStopOnceTheReceiverIsGone) {
  numbers(400'000);
  const auto cursor = unwrap(spawn_and_wait(SEQSCAN_CURSOR_OPEN(Session::new_with_uuid("scan"), "db", "t", 0)));
  unwrap(cursor->set_output_cols(kId));
  for (const bool keeps_rows : {true, false}) {
    Channel<TaskOutput> channel = make_channel<TaskOutput>(1);
    std::atomic<int> blocks = 0;
    // Runs on the readers for each block and closes the receiver at once. Each of the 4 readers
    // may already have a block in hand, hence the limit of 4. Where the returned block is empty
    // there is nothing to send, so a reader can't rely on a failed send to notice the end.
    const auto leave = [&](DataBlock block) {
      ++blocks;
      channel.receiver.close();
      return keeps_rows ? std::move(block) : DataBlock();
    };
    spawn_and_wait(cursor->read_stream(4, {channel.sender, leave}));
    EXPECT_LE(blocks, 4);
  }
}

TEST_F(Scan, IndexCursorTakesKeysOfEveryType) {
  storage_.add("t",
               "b bool, f float, n decimal(6,2), s char(2), d date, t time(6), ts timestamp(1),"
               "key k (b, f, n, s, d, t, ts)",
               "1\t0.5\t-1.50\tab\t0000-00-00\t-01:00:00.000001\t2000-01-01 00:00:01.5\n"
               "1\t0.5\t-1.50\tab\t0000-00-00\t-01:00:00.000001\t\\N\n");
  const auto cursor = unwrap(open_index("k"));
  unwrap(cursor->set_output_cols({{"ts", TIMESTAMP}}));
  const std::string decimal = decimal_bytes("-1.5");
  // Equal to the first six key columns of both rows, which differ only in ts. AB finds ab because
  // the column compares without case, and the time is -(3600 s + 1 microsecond).
  const std::optional<Value> prefix[] = {Value::of<BOOL>(true),       Value::of<FLOAT4>(0.5),
                                         Value::of<DECIMAL>(decimal), Value::of<BINARY>("AB"),
                                         Value::of<DATE>(-730517),    Value::of<TIME>(-3'600'000'001)};
  // Start and end are each given in two parts, the shared prefix and then the value for ts, with
  // true on the last part. Both ends are inclusive, as equal bounds still find a row.
  const auto read = [&](const std::optional<Value>& from, const std::optional<Value>& to) {
    cursor->reset_position();
    cursor->move_to(prefix, false);
    cursor->move_to({{from}}, true);
    cursor->set_end_quals(prefix, false);
    cursor->set_end_quals({{to}}, true);
    MutableColumn builder(TIMESTAMP);
    while (unwrap(cursor->read_block({&builder, 1}, 1)) > 0) continue;
    return rows_of(std::move(builder).into_column());
  };
  EXPECT_EQ(read(Value::of<TIMESTAMPTZ>(1'500'000), Value::of<TIMESTAMP>(1'500'000)), Rows{"1500000"});
  EXPECT_EQ(read(null, null), Rows{"NULL"});
  // Bounds far outside the column's range are accepted, and the NULL row stays outside them.
  EXPECT_EQ(read(Value::of<TIMESTAMP>(INT64_MIN + 1), Value::of<TIMESTAMP>(INT64_MAX)), Rows{"1500000"});
}

TEST_F(Scan, IndexCursorReadsOnWhereItStoppedAndReportsErrors) {
  host::dict_table_t& table = numbers(10'000);
  EXPECT_THAT(open_index("other"), FailsWith("failed to open cursor of index t.other, errno: 0, message:"));
  const auto cursor = unwrap(open_index("primary", true));
  EXPECT_THAT(cursor->set_output_cols({{"DB_TRX_ID", INT8}}),
              FailsWith("cannot get the fieldnr of column \"DB_TRX_ID\""));
  unwrap(cursor->set_output_cols(kId));

  MutableColumn builder(INT4);
  const auto read = [&](size_t max_rows) { return cursor->read_block({&builder, 1}, max_rows); };
  // The 10,000 rows come as 9000 and then the remaining 1000. A request for 0 rows moves nothing,
  // and a read at the end gives 0 rather than an error.
  for (const auto [wanted, given] : {std::pair{0, 0}, {9000, 9000}, {9000, 1000}, {1, 0}})
    EXPECT_EQ(read(wanted), given);
  EXPECT_EQ(rows_of(builder.task_as_column())[9999], "9999");

  table.injected_error = 149;
  // The cursor stands at the end, so it has to go back for the next read to reach the storage and
  // its error.
  cursor->reset_position();
  EXPECT_THAT(read(1), FailsWith("got error while scan index :149"));

  Connection::kill(host::current_thd()->thread_id());
  // Nobody receives until read_stream has returned, so the channel needs room for what the readers
  // send. The sender is moved in below, which lets collect see the end once they are done.
  Channel<TaskOutput> channel = make_channel<TaskOutput>(10);
  spawn_and_wait(cursor->read_stream(2, {.sender = std::move(channel.sender)}));
  EXPECT_THAT(collect(channel.receiver), FailsWith("Got error while do parallel index scan"));
}

}  // namespace
}  // namespace velmora::test
