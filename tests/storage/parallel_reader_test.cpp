/*
 * Tests the parallel read of an index: completeness from any start key, batch sizes and row order,
 * the shared thread budget, the worker pool and the ways a read fails. Batches reach the tests
 * through the after_batch callback of Cursor::parallel, which can record, block, stop, throw or
 * kill. The thread budget is shared by all reads, so a test that takes from it has to give the
 * same number back.
 */
#include <latch>
#include <thread>

#include "cshim/innodb_api.h"
#include "storage/cursors.h"

namespace velmora::test {
namespace {

using storage::ParallelIndexReader;
using testing::ElementsAre;
using testing::Optional;
using testing::SizeIs;

class ParallelReader : public StorageTest {};

TEST_F(ParallelReader, NoStartKeyLosesRows) {
  // Every position on a leaf gets its turn as the start, the first and the last among them.
  constexpr int kRows = 700;
  host_.add("t", "id int primary key", lines(kRows), kSmallPages);
  Cursor cursor("t", "primary", {.index_only = true});
  // Start 700 is one past the last id and must give no rows; for the read without its start key
  // the count would be -1, which max turns into 0.
  for (int start = 0; start <= kRows; ++start) {
    const Key key{std::to_string(start)};
    ASSERT_THAT(cursor.range({key, {}}).parallel(1), Optional(SizeIs(kRows - start))) << start;
    ASSERT_THAT(cursor.range({key, {}, false}).parallel(3), Optional(SizeIs(std::max(kRows - start - 1, 0)))) << start;
  }
}

TEST_F(ParallelReader, DeliversFullBatchesAndLooksUpInDescendingOrder) {
  host_.add("empty", "id int primary key", "");
  host_.add("big", "id int primary key", lines(2 * kMaxBatchRows + 1));
  host_.add("small", "id int primary key, a int, key k (a)", "1\t30\n2\t10\n3\t20\n");
  std::vector<size_t> sizes;
  // The empty table must not deliver a batch at all, since sizes has to hold just those of big:
  // 8193 rows as 4096, 4096 and 1.
  const auto note_size = [&](size_t, size_t n_rows) { return sizes.push_back(n_rows), false; };
  EXPECT_THAT(Cursor("empty", "primary").parallel(4, note_size), Optional(SizeIs(0)));
  Cursor("big", "primary").parallel(0, note_size);
  EXPECT_THAT(sizes, ElementsAre(4096, 4096, 1));

  // k orders the rows by a, which gives 2, 3, 1. The reads that are not index-only deliver them by
  // descending id instead.
  EXPECT_EQ(Cursor("small", "k", {.index_only = true}).parallel(1), (Rows{"2", "3", "1"}));
  EXPECT_EQ(Cursor("small", "k").parallel(1), (Rows{"3", "2", "1"}));
  EXPECT_EQ(Cursor("small", "primary").parallel(1), (Rows{"3", "2", "1"}));
}

TEST_F(ParallelReader, TakesWhatIsLeftOfTheThreadBudget) {
  host_.add("t", "id int primary key", "1\n");
  const Cursor cursor("t", "primary");
  const auto printed_with = [&](size_t taken) {
    // Takes threads out of a budget of 256. With 254 gone, two are left and both report; with one
    // or none left the read still succeeds but prints nothing.
    EXPECT_EQ(ParallelIndexReader::available_threads(taken), taken);
    testing::internal::CaptureStdout();
    EXPECT_THAT(cursor.parallel(SIZE_MAX), Optional(SizeIs(1)));
    ParallelIndexReader::release_threads(taken);
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_THAT(printed_with(254), testing::AnyOf("thread(0) read tuples: 1\nthread(1) read tuples: 0\n",
                                                "thread(0) read tuples: 0\nthread(1) read tuples: 1\n"));
  EXPECT_EQ(printed_with(255), "");
  EXPECT_EQ(printed_with(256), "");
}

TEST_F(ParallelReader, NoReadWaitsForThePoolWhileOthersAreBlocked) {
  host_.add("t", "id int primary key", "1\n");
  constexpr int kReads = 40;
  // Each read delivers one batch and then blocks until all 40 have, so a read that waited for a
  // free pool thread would keep the latch shut for good.
  std::latch all_reading(kReads);
  std::vector<std::jthread> reads;
  while (reads.size() < kReads) {
    reads.emplace_back([&] {
      EXPECT_TRUE(
          Cursor("t", "primary").parallel(2, [&](size_t, size_t) { return all_reading.arrive_and_wait(), false; }));
    });
  }
  reads.clear();
  deinit_common();
  EXPECT_EQ(host::registered_thread_count(), 0);
}

TEST_F(ParallelReader, FailsWhenStoppedKilledOrThrownAt) {
  host_.add("t", "id int primary key", lines(50'000), kSmallPages);
  for (const size_t n_threads : {1, 4}) {
    Cursor cursor("t", "primary");
    EXPECT_FALSE(cursor.parallel(n_threads, [](size_t, size_t) { return true; }));
    // The exception has to end as a failed read. The explicit bool is needed because the type of a
    // body that only throws would be deduced as void.
    EXPECT_FALSE(cursor.parallel(n_threads, [](size_t, size_t) -> bool { throw std::logic_error("thrown"); }));
    EXPECT_TRUE(cursor.parallel(n_threads));
    // This callback does not ask to stop, so the failure comes from the kill. Rows are still left
    // then, as a batch holds at most 4096 of the 50,000.
    EXPECT_FALSE(cursor.parallel(n_threads, [&](size_t, size_t) {
      Connection::kill(cursor.session->thread_id());
      return false;
    }));
  }
}

TEST_F(ParallelReader, RefusesVirtualColumns) {
  host::TableDefinition definition =
      host::parse_table_definition("create table t (id int primary key, v int, key k (v))");
  definition.columns[1].is_virtual = true;
  host_.add("t", definition, "1\t2\n");
  const Cursor cursor("t", "primary");
  const uint32_t both[] = {0, 1};
  EXPECT_EQ(cursor_set_readset(cursor.handle, 2, both), 1);
  EXPECT_TRUE(cursor.parallel(1));
  EXPECT_FALSE(Cursor("t", "k").parallel(1));
}

}  // namespace
}  // namespace velmora::test
