/*
 * Tests cursors of the flat interface on tables of a local host: opening, column names, encoded
 * values, key ranges and handler errors. A test fills a table through host_, opens a Cursor, sets
 * a range and reads it row by row, in batches or in parallel. Setting a range starts the read
 * afresh and clears the last error. The randomized test holds all three ways of reading to one
 * model computed from the row formulas.
 */
#include <random>

#include "storage/cursors.h"

namespace velmora::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
constexpr std::nullopt_t null = std::nullopt;

class CursorTest : public StorageTest {};

TEST_F(CursorTest, OpenReportsTheHostsError) {
  host_.add("t", "id int primary key", "1\n");
  const auto failure = [](const Cursor& cursor) {
    return cursor.handle ? "opened" : std::to_string(cursor.error) + " " + cursor.message;
  };
  EXPECT_EQ(failure({"T", "primary"}), "1146 Table 'db.T' doesn't exist");
  // An unknown donor alone does not stop a cursor from opening; its error shows here because the
  // index is missing as well. A missing index by itself reports nothing, so error and message keep
  // their initial values.
  EXPECT_EQ(failure({"t", "other", {.donor = 9999}}), "1094 Unknown thread id: 9999");
  EXPECT_EQ(failure({"t", "other"}), "0 untouched");
  EXPECT_EQ(failure({"t", "primary", {.donor = 9999}}), "opened");

  host::lower_case_table_names = 1;
  EXPECT_EQ(failure({"T", "primary"}), "opened");
  host::lower_case_table_names = 0;

  Connection other;
  other.lock_table("db/t");
  EXPECT_EQ(failure({"t", "primary"}), "1205 Lock wait timeout exceeded; try restarting transaction");
  // The other connection still holds its lock, so this error shows that the server's state is
  // checked before the table lock is waited for.
  host::mysqld_server_started = false;
  EXPECT_EQ(failure({"t", "primary"}), "3168 Server isn't available");
}

TEST_F(CursorTest, ListsColumnNames) {
  host_.add("t", "a int, b int, c int, primary key (b), unique u (c), key k (a)", "");
  const auto names = [](const char* index, bool index_only) {
    const Cursor cursor("t", index, {.index_only = index_only});
    std::vector<const char*> list(cursor_output_col_num(cursor.handle));
    cursor_output_col_names(cursor.handle, list.data());
    // Counts just the declared key columns, not the primary key that InnoDB appends to k and u,
    // nor the other columns stored in the clustered index.
    EXPECT_EQ(cursor_idx_user_col_num(cursor.handle), 1);
    EXPECT_EQ(cursor_col_fieldnr(cursor.handle, "C"), 3);
    return Rows(list.begin(), list.end());
  };
  EXPECT_THAT(names("k", false), ElementsAre("a", "b", "c"));
  EXPECT_THAT(names("k", true), ElementsAre("a", "b"));
  EXPECT_THAT(names("u", true), ElementsAre("c", "b"));
  EXPECT_THAT(names("primary", true), ElementsAre("b", "DB_TRX_ID", "DB_ROLL_PTR", "a", "c"));
}

TEST_F(CursorTest, EncodesValuesOfTheCurrentRow) {
  host_.add("t", "id int primary key, n decimal(14,4), d datetime(6), t time(1)",
            "1\t-1234567890.1234\t2000-01-02 00:00:01\t-00:00:01.5\n2\t\\N\t0000-00-00 00:00:00\t\\N\n");
  Cursor cursor("t", "primary", {.columns = {1, 2, 3}});
  EXPECT_TRUE(cursor_advance(cursor.handle)) << "not positioned yet";
  cursor.range().walk(1);

  bool negative = false;
  int32_t intg = 0, frac = 0, date = 0;
  const int32_t* words = nullptr;
  int64_t micros = 0;
  ASSERT_FALSE(cursor_read_field_decimal(cursor.handle, 1, &negative, &intg, &frac, &words));
  // Decimal digits are grouped by nine outwards from the point: 1234567890 takes two words, 1 and
  // 234567890, and .1234 is filled up on the right to 123400000.
  EXPECT_EQ(std::tuple(negative, intg, frac), std::tuple(true, 2, 1));
  EXPECT_THAT(std::vector(words, words + 3), ElementsAre(1, 234567890, 123400000));
  cursor_read_field_datetime(cursor.handle, 2, &micros);
  EXPECT_EQ(micros, 86'401'000'000);
  cursor_read_field_time(cursor.handle, 3, &micros);
  EXPECT_EQ(micros, -1'500'000);

  cursor.walk(1);
  cursor_read_field_date(cursor.handle, 2, &date);
  // Counted in days from 2000-01-01, with month 0 and day 0 taken as they stand: 0000-00-00 falls
  // 32 days before 0000-01-01, which is itself 730,485 days before 2000-01-01.
  EXPECT_EQ(date, -730517);
  // Column 3 is NULL and column 4 is past the last one, as columns count from 0. Both reads give
  // true and leave the output as it was.
  EXPECT_TRUE(cursor_read_field_int(cursor.handle, 3, &micros));
  EXPECT_TRUE(cursor_read_field_int(cursor.handle, 4, &micros));
  EXPECT_EQ(micros, -1'500'000);
}

TEST_F(CursorTest, AKeyThatTheColumnCannotHoldAdmitsTheRightRows) {
  host_.add("t", "id tinyint primary key, n decimal(6,2) not null, s varchar(4), key n (n, id), key s (s)",
            "5\t1.00\tabcd\n6\t1.01\tABCE\n127\t1.01\t\\N\n");
  // A bound that the column cannot hold keeps its place between the values and is neither clamped
  // nor rounded. So 300 does not find 127, 1.005 matches neither 1.00 nor 1.01, and an open end at
  // "abcde" still admits "abcd", which a bound cut to four characters would shut out.
  const struct {
    const char* index;
    KeyRange range;
    Rows ids;
  } cases[] = {
      {"primary", {{"300"}, {"300"}}, {}},
      {"primary", {{"-300"}, {"300"}, false, false}, {"5", "6", "127"}},
      {"primary", {{"5"}, {"5"}, true, false}, {}},
      {"primary", {{null}, {"6"}, false}, {"5", "6"}},
      {"primary", {{null}, {null}}, {}},
      {"primary", {{"five"}, {}}, {}},
      {"n", {{"1.005"}, {"1.005"}}, {}},
      {"n", {{"1.005", "0"}, {}}, {"6", "127"}},
      {"n", {{}, {"1.005", "0"}, true, false}, {"5"}},
      {"n", {{"1.01", null}, {"1.01"}, false}, {"6", "127"}},
      {"s", {{"abcde"}, {"abcde"}}, {}},
      {"s", {{"abce"}, {"abce"}}, {"6"}},
      {"s", {{null}, {null}}, {"127"}},
      {"s", {{null}, {"abcde"}, false, false}, {"5"}},
  };
  for (const auto& [index, range, ids] : cases) {
    SCOPED_TRACE(index + testing::PrintToString(range.begin) + testing::PrintToString(range.end));
    Cursor cursor("t", index, {.index_only = true});
    EXPECT_EQ(cursor.range(range).walk(), ids);
    // The range is not set again: after a walk row by row a parallel read still covers all of it,
    // whereas batches use it up, as the randomized test shows.
    EXPECT_EQ(cursor.parallel(1), ids);
  }
}

TEST_F(CursorTest, EveryWayOfReadingARandomRangeAgreesWithAModel) {
  // The key (a, b) has duplicates that span leaves, and NULLs, which the model writes as -1.
  constexpr int kRows = 3000;
  const auto a_of = [](int id) { return id * 7919 % 41 - 1; };
  const auto b_of = [](int id) { return id * 31 % 5; };
  const auto part = [](int value) { return value < 0 ? Connection::Text() : std::to_string(value); };
  const auto& table = host_.add("t", "id int primary key, a int, b char(2), pad varchar(200), key k (a, b)",
                                lines(kRows,
                                      [&](int i) {
                                        // 7 and 3000 share no factor, so each id comes up exactly
                                        // once, but out of order.
                                        const int id = i * 7 % kRows;
                                        return std::to_string(id) + "\t" + part(a_of(id)).value_or("\\N") + "\t" +
                                               *part(b_of(id)) + "\t" + std::string(id % 100, 'x');
                                      }),
                                kSmallPages);
  for (const auto& index : table.indexes) ASSERT_GE(index->pages[0].level, 2);

  std::minstd_rand random(7);
  const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
  for (int round = 0; round < 300; ++round) {
    const bool secondary = below(2);
    const auto key_of = [&](int id) { return secondary ? std::vector{a_of(id), b_of(id), id} : std::vector{id}; };
    std::vector<int> begin = key_of(below(kRows)), end = below(4) ? key_of(below(kRows + 9)) : begin;
    // One time in five the side stays open. Otherwise the bound holds the id on the primary index,
    // and a, or a and b, on the secondary one.
    begin.resize(below(5) ? 1 + below(1 + secondary) : 0);
    end.resize(below(5) ? 1 + below(1 + secondary) : 0);
    KeyRange range{.closed_begin = below(3) > 0, .closed_end = below(3) > 0, .reverse = below(3) == 0};
    std::ranges::transform(begin, std::back_inserter(range.begin), part);
    std::ranges::transform(end, std::back_inserter(range.end), part);

    std::vector<int> ids(kRows);
    std::iota(ids.begin(), ids.end(), 0);
    std::erase_if(ids, [&](int id) {
      // Compares only as many key parts as the bound has, so a bound of a = 5 that is not closed
      // shuts out every row with a = 5, whatever its b.
      const auto is_outside = [key = key_of(id)](const std::vector<int>& bound, bool closed, bool is_end) {
        const std::vector prefix(key.begin(), key.begin() + std::ssize(bound));
        return !bound.empty() && (prefix == bound ? !closed : (prefix > bound) == is_end);
      };
      return is_outside(begin, range.closed_begin, false) || is_outside(end, range.closed_end, true);
    });
    std::ranges::sort(ids, {}, key_of);
    // If both bounds are the same non-empty key, the rows come in ascending order even when
    // reverse is set.
    if (range.reverse && (begin != end || begin.empty())) std::ranges::reverse(ids);
    Rows expected;
    for (const int id : ids) expected.push_back(std::to_string(id));

    SCOPED_TRACE(round);
    Cursor cursor("t", secondary ? "k" : "primary", {.index_only = below(2) > 0});
    ASSERT_EQ(cursor.range(range).walk(), expected);
    ASSERT_EQ(cursor.range(range).walk_in_batches(1 + below(500)), expected);
    ASSERT_EQ(sorted(cursor.range(range).parallel(below(9)).value()), sorted(expected));
    // A parallel read after some batches reads the rest of the range.
    const size_t first = below(static_cast<int>(expected.size()) + 2);
    const Rows read = cursor.range(range).walk_in_batches(1 + below(500), first);
    ASSERT_EQ(read, Rows(expected.begin(), expected.begin() + std::min(first, expected.size())));
    ASSERT_EQ(sorted(cursor.parallel(below(9)).value()), sorted(Rows(expected.begin() + read.size(), expected.end())));
  }
}

TEST_F(CursorTest, AHandlerErrorIsNotTheEndOfTheRange) {
  host::dict_table_t& table = host_.add("t", "id int primary key", lines(100));
  Cursor cursor("t", "primary");
  cursor.range();
  table.injected_error = 149;
  testing::internal::CaptureStderr();
  // A batch of 0 does not tell why no rows came; cursor_last_error separates a failure from the
  // end of the range.
  EXPECT_EQ(cursor_advance_batch(cursor.handle, 100), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "got error while scan index :149\n");
  EXPECT_EQ(cursor_last_error(cursor.handle), 149);
  EXPECT_THAT(cursor.walk(), IsEmpty());

  table.injected_error = 0;
  EXPECT_EQ(cursor.range().walk().size(), 100);
  EXPECT_EQ(cursor_last_error(cursor.handle), 0);
}

}  // namespace
}  // namespace velmora::test
