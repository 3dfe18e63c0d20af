/*
 * Checks which row versions cursors see while other connections change, commit, roll back and
 * purge rows. A cursor reads through the view of a donor connection if that has one, and otherwise
 * through a view of the committed rows. expect_rows holds every combination of index and read mode
 * to the same expected rows. The concurrent tests keep a model beside the table or hold a latch,
 * so that writes and purges overlap the scans in a controlled way.
 */
#include <map>
#include <random>
#include <thread>

#include "storage/cursors.h"

namespace velmora::test {
namespace {

using host::IsolationLevel;
using std::to_string;

constexpr const char* kTable = "db/t";

/// The table t (id, a) with a secondary key on a, which starts with a = id.
class Snapshot : public StorageTest {
 protected:
  host::dict_table_t& create(int n_rows) {
    const auto row = [](int id) { return to_string(id) + "\t" + to_string(id); };
    return host_.add("t", "id int primary key, a int, key k (a)", lines(n_rows, row), kSmallPages);
  }

  /// Checks every way of reading the table.
  static void expect_rows(const Rows& expected, uint32_t donor = 0,
                          IsolationLevel isolation = IsolationLevel::kRepeatableRead) {
    // Four cursors do three reads each. Rows are sorted because the indexes, the reverse walk and
    // the threads deliver them in different orders.
    for (const char* index : {"primary", "k"}) {
      for (const bool index_only : {false, true}) {
        SCOPED_TRACE(index + std::string(index_only ? " alone" : ""));
        Cursor cursor("t", index, {index_only, donor, {0, 1}});
        cursor.session->trx.isolation_level = isolation;
        ASSERT_EQ(sorted(cursor.range().walk()), sorted(expected));
        ASSERT_EQ(sorted(cursor.range({.reverse = true}).walk()), sorted(expected));
        ASSERT_EQ(sorted(cursor.parallel(3).value()), sorted(expected));
      }
    }
  }
};

TEST_F(Snapshot, ACursorSeesItsDonorsRowsOrTheCommittedOnes) {
  create(3);
  const Rows before{"0|0", "1|1", "2|2"}, after{"1|10", "7|2", "3|3"};
  Connection donor, writer, viewless;
  donor.begin();
  writer.erase(kTable, {"0"});
  writer.update(kTable, {"1"}, "a", "10");
  writer.update(kTable, {"2"}, "id", "7");
  writer.insert(kTable, {"3", "3"});
  // None of these lends a view: no donor, a connection without a transaction, the writer and an
  // unknown id. The cursor falls back to the committed rows, so even the writer's own changes stay
  // hidden.
  for (const uint32_t no_view : {0u, viewless.id(), writer.id(), 9999u}) expect_rows(before, no_view);
  expect_rows(before, 0, IsolationLevel::kReadCommitted);
  Cursor dirty("t", "k", {true, 0, {0, 1}});
  dirty.session->trx.isolation_level = IsolationLevel::kReadUncommitted;
  EXPECT_EQ(sorted(dirty.parallel(1).value()), sorted(after));

  writer.commit();
  expect_rows(after);
  expect_rows(before, donor.id());
  donor.insert(kTable, {"9", "9"});
  expect_rows({"0|0", "1|1", "2|2", "9|9"}, donor.id());

  // A copied view outlives its donor's, and still keeps the old versions.
  const Cursor copy("t", "primary", {true, donor.id(), {0, 1}});
  donor.rollback();
  EXPECT_FALSE(Connection::purge(kTable, {"0"}));
  // The row 9|9 is missing because the donor rolled it back, and row 0 is still there because the
  // copied view held off the purge.
  EXPECT_EQ(copy.parallel(1), before);
  expect_rows(after);
}

TEST_F(Snapshot, ScansBesideAWriterSeeExactlyTheirSnapshot) {
  constexpr int kIds = 1200;
  create(kIds / 2);
  std::map<int, int> committed;
  for (int id = 0; id < kIds / 2; ++id) committed[id] = id;
  std::mutex commit_mutex;

  const std::jthread writing([&](const std::stop_token& stop) {
    std::minstd_rand random(3);
    std::set<int> deleted;
    for (Connection writer; !stop.stop_requested();) {
      // A working copy, which becomes the model on commit and is dropped on rollback.
      std::map<int, int> rows = committed;
      for (int change = 0; change < 5; ++change) {
        const auto id = static_cast<int>(random() % kIds), a = static_cast<int>(random() % 50);
        if (!rows.contains(id)) {
          writer.insert(kTable, {to_string(id), to_string(rows[id] = a)});
        } else if (a % 2 == 0) {
          writer.update(kTable, {to_string(id)}, "a", to_string(rows[id] = a));
        } else {
          writer.erase(kTable, {to_string(id)});
          rows.erase(id);
          deleted.insert(id);
        }
      }
      if (random() % 4 == 0) {
        writer.rollback();
      } else {
        // The commit and the update of the model must look like one step to the scanning thread,
        // which begins its donor and copies the model under the same mutex. In between, view and
        // model would disagree.
        std::lock_guard lock(commit_mutex);
        writer.commit();
        committed = rows;
      }
      // An id stays in the set until its purge succeeds, since an open view may still need the old
      // row. Ids that are in the committed rows are dropped without a purge.
      std::erase_if(deleted,
                    [&](int id) { return committed.contains(id) || Connection::purge(kTable, {to_string(id)}); });
    }
  });

  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    Connection donor;
    Rows expected;
    {
      std::lock_guard lock(commit_mutex);
      donor.begin();
      for (const auto& [id, a] : committed) expected.push_back(to_string(id) + "|" + to_string(a));
    }
    expect_rows(expected, donor.id());
  }
}

TEST_F(Snapshot, AWalkThatYieldsToAWaitingWriterLosesNoRow) {
  // Deleted rows are purged while the walk lets go of their leaves, so it often finds its stored record gone.
  constexpr int kRows = 12'000;
  host::dict_table_t& table = create(kRows);
  Connection writer;
  Rows kept;
  for (int id = 0; id < kRows; ++id)
    id % 2 == 0 ? writer.erase(kTable, {to_string(id)}) : kept.push_back(to_string(id));
  writer.commit();

  host::IndexLatch& latch = table.clustered_index().lock;
  // The shared hold keeps the exclusive request below pending, so every scan in this test runs
  // while a writer waits for the latch.
  latch.lock_shared();
  const std::jthread waiting([&] { const std::lock_guard exclusive(latch); });
  while (!latch.has_waiters()) std::this_thread::yield();
  std::atomic<bool> is_purged = false;
  const std::jthread purging([&] {
    for (int id = 0; id < kRows; id += 2) EXPECT_TRUE(Connection::purge(kTable, {to_string(id)}));
    is_purged = true;
  });
  const Cursor cursor("t", "primary", {.index_only = true});
  // Reads at least once and goes on until the purge is done. Each read must give the 6,000 odd ids
  // in order.
  do {
    EXPECT_EQ(cursor.parallel(1), kept);
  } while (!is_purged && !HasFailure());
  // Lets the waiting thread have the latch; otherwise joining it at the end of the test would
  // never return.
  std::jthread([&] { latch.unlock_shared(); }).join();
}

TEST_F(Snapshot, RangesStartAndEndOnLeavesThatPurgeHasEmptied) {
  create(1000);
  Connection writer;
  // Ids 100 to 899 are purged, so a bound of 500 falls where no rows are left, and the nearest
  // remaining ones are 99 and 900.
  for (int id = 100; id < 900; ++id) {
    writer.erase(kTable, {to_string(id)});
    writer.commit();
    ASSERT_TRUE(Connection::purge(kTable, {to_string(id)}));
  }
  Cursor cursor("t", "k", {.index_only = true});
  for (const size_t n_threads : {1, 8}) {
    EXPECT_EQ(sorted(cursor.range({{"500"}, {"901"}}).parallel(n_threads).value()), (Rows{"900", "901"}));
    EXPECT_EQ(sorted(cursor.range({{"98"}, {"500"}}).parallel(n_threads).value()), (Rows{"98", "99"}));
  }
  EXPECT_EQ(cursor.range({{"99"}, {"900"}, true, true, true}).walk(), (Rows{"900", "99"}));
}

}  // namespace
}  // namespace velmora::test
