/*
 * Checks the operations that filter, reorder, merge and append column data. The first three tests
 * apply random operations to each column type and repeat them on a plain list of cell texts, the
 * model, so any disagreement shows as differing rows. The others use small fixed columns for what
 * a model does not show: whether a validity bitmap remains, whether memory is reused or shared,
 * how merge caches carry rows across flushes, and which misuse panics.
 */
#include "column/column_merge.h"
#include "column/random_columns.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::ElementsAre;
using Rows = std::vector<std::string>;
using Indexes = std::vector<uint32_t>;

// The target is taken by value: a caller passing a named column keeps its own handle, while one
// that moves it in gives up its hold on the memory.
Column merged(Column target, const std::vector<RowRef>& rows, const std::vector<Column>& sources) {
  target.merge(rows, column_refs(sources));
  return target;
}

template <class Append>
Column built(ColumnType type, Append append) {
  MutableColumn builder(type);
  append(builder);
  return builder.task_as_column();
}

TEST(Kernels, FilterAndPermuteAgreeWithAModel) {
  RandomColumns random;
  RandomColumns::for_each_type([&](ColumnType type) {
    // A quarter of the columns have no row or just one; the others have up to 199.
    Column column = random.column(type, random.below(4) == 0 ? random.below(2) : random.below(200));
    const Rows rows = rows_of(column);

    Indexes indexes, with_gaps;
    Rows permuted, padded;
    for (size_t i = random.below(300); i > 0; --i) {
      // An empty column has no row to draw, so every index must then be a gap.
      const bool gap = rows.empty() || random.below(4) == 0;
      with_gaps.push_back(gap ? kNullRow : random.below(rows.size()));
      padded.push_back(gap ? "NULL" : rows[with_gaps.back()]);
      // permute knows no gaps, so its list gets only the real rows.
      if (gap) continue;
      indexes.push_back(with_gaps.back());
      permuted.push_back(padded.back());
    }
    ASSERT_EQ(rows_of(column.permute(indexes)), permuted);
    ASSERT_EQ(rows_of(column.permute_or_null(with_gaps)), padded);

    const Column selection = random.column(BOOL, rows.size());
    Rows kept;
    for (size_t row = 0; row < rows.size(); ++row) {
      // Only true keeps a row; false and null both drop it.
      if (cell_text(selection.value_at(row)) == "true") kept.push_back(rows[row]);
    }
    column.shrink(selection);
    ASSERT_EQ(rows_of(column), kept);
    ASSERT_EQ(column.atttype(), type);
  });
}

TEST(Kernels, MergeAndConcatenateAgreeWithAModel) {
  RandomColumns random;
  RandomColumns::for_each_type([&](ColumnType type) {
    // Source 1 is empty, so the references below use only 0 and 2. Seventy rows reach past one
    // 64-bit word of a bitmap.
    const std::vector sources = {random.column(type, 70), random.column(type, 0), random.column(type, 70)};
    // A target of 67 rows makes the appended bits start in the middle of a byte.
    const Column target = random.column(type, random.below(2) * 67);
    const Rows before = rows_of(target);
    Rows expected = before;
    std::vector<RowRef> refs(random.below(150));
    for (RowRef& ref : refs) {
      ref = {static_cast<uint32_t>(2 * random.below(2)), static_cast<uint32_t>(random.below(70))};
      expected.push_back(cell_text(sources[ref.source].value_at(ref.row)));
    }
    ASSERT_EQ(rows_of(merged(target, refs, sources)), expected);
    // The merge worked on a copy that may share memory with the target, and the target must not
    // show it.
    ASSERT_EQ(rows_of(target), before);

    Rows all = rows_of(sources[0]);
    std::ranges::copy(rows_of(sources[2]), std::back_inserter(all));
    ASSERT_EQ(rows_of(Column::concatenate(type, column_refs(sources))), all);
  });
}

TEST(Kernels, AnyMixOfAppendsAgreesWithAModel) {
  RandomColumns random;
  RandomColumns::for_each_type([&](ColumnType type) {
    MutableColumn builder(type);
    Rows expected;
    for (int step = 0; step < 8; ++step) {
      const Column a = random.column(type, 70);
      const Column b = random.column(type, 3);
      const auto expect = [&](const Column& column, size_t first, size_t end) {
        for (size_t row = first; row < end; ++row) expected.push_back(cell_text(column.value_at(row)));
      };
      switch (random.below(7)) {
        case 0: builder.extend_column(a), expect(a, 0, 70); break;
        // An end beyond the column is cut back to its 70 rows.
        case 1: builder.extend_column_range(a, 3, SIZE_MAX), expect(a, 3, 70); break;
        // A start beyond the column adds nothing, so nothing is expected either.
        case 2: builder.extend_column_range(a, 71, 1); break;
        case 3: builder.extend_indexed_column(a, Indexes{69, 0, 1}), expect(a, 69, 70), expect(a, 0, 2); break;
        case 4: builder.extend_constant(b.value_at(0), 2), expect(b, 0, 1), expect(b, 0, 1); break;
        case 5: builder.extend_values(3, [&](size_t row) { return b.value_at(row); }), expect(b, 0, 3); break;
        default:
          // Each 1 takes the next row of a, from 5 on, and each 0 the next of b, from 1 on: a5,
          // b1, b2, a6.
          builder.merge_column(a, 5, b, 1, std::vector<uint8_t>{1, 0, 0, 1});
          expect(a, 5, 6), expect(b, 1, 3), expect(a, 6, 7);
      }
      // Taking the column after steps 3 and 7 must leave the builder empty and fit for further
      // appends.
      if (step % 4 == 3) ASSERT_EQ(rows_of(builder.task_as_column()), std::exchange(expected, {}));
    }
  });
}

// Whether a column without NULLs carries a bitmap shows in the stream encoding.
TEST(Kernels, BitmapsOutliveTheirNullsOnlyWhereTheyShould) {
  // Returns the names of the types whose result still has a bitmap. Each input is one value
  // followed by a null.
  const auto with_bitmap = [](auto kernel) {
    std::string types;
    for (const Column& column : {bools({true, null}), int4s({1, null}), texts({"a", null})}) {
      if (kernel(column).validity()) types += fmt::format("{} ", column.atttype());
    }
    return types;
  };
  const auto appending = [&](auto append) {
    return with_bitmap([&](const Column& c) { return built(c.atttype(), [&](MutableColumn& b) { append(b, c); }); });
  };
  // Only the valid first row is kept, yet filtering leaves all three types their bitmap.
  EXPECT_EQ(with_bitmap([](Column c) { return c.shrink(bools({true, false})), c; }), "BOOL INT4 BINARY ");
  // This selection keeps no row at all, and then no bitmap stays behind.
  EXPECT_EQ(with_bitmap([](Column c) { return c.shrink(bools({null, false})), c; }), "");
  EXPECT_EQ(with_bitmap([](const Column& c) { return c.permute(Indexes{0}); }), "INT4 BINARY ");
  EXPECT_EQ(with_bitmap([](const Column& c) { return merged(Column(c.atttype()), {{0, 0}}, {c}); }), "INT4 BINARY ");
  EXPECT_EQ(with_bitmap([](const Column& c) { return Column::from_value(c.atttype(), c.value_at(0), 2); }), "");
  // The input has had its bitmap taken off, and the INT4 result gets one all the same.
  EXPECT_EQ(appending([](auto& b, auto& c) { b.extend_column(c.with_validity(null)); }), "INT4 ");
  EXPECT_EQ(appending([](auto& b, auto& c) { b.merge_column(c, 0, c, 0, std::vector<uint8_t>{1}); }), "INT4 ");
  EXPECT_EQ(appending([](auto& b, auto& c) { b.extend_column_range(c, 0, 1); }), "");
  EXPECT_EQ(appending([](auto& b, auto& c) { b.extend_indexed_column(c, Indexes{0}); }), "");
}

TEST(Kernels, MergeGrowsInPlaceOnlyWhatNobodyElseHolds) {
  MutableColumn builder(INT4);
  // The spare room lets the merge below append without moving the data.
  builder.reserve(100);
  builder.push(Value::of<INT4>(1));
  Column column = builder.task_as_column();
  const int32_t* memory = column.as_primitive<int32_t>().view();

  // Moving the column in makes the merge its sole holder, so it may write in place. Dates are
  // accepted here because they share the 32-bit storage of INT4.
  column = merged(std::move(column), {{0, 0}}, {dates({2})});
  EXPECT_EQ(column.as_primitive<int32_t>().view(), memory);

  // The slice shares its memory with the column, so putting 9 after its single row in place would
  // overwrite the 2.
  const Column head = merged(column.slice(0, 1), {{0, 0}}, {int4s({9})});
  // The column is target and source at once, so its row 1 must still be readable while it grows.
  column.merge(std::array{RowRef{0, 1}}, std::array<const Column*, 1>{&column});
  EXPECT_EQ(text_of(head), "INT4[1, 9]");
  EXPECT_EQ(text_of(column), "INT4[1, 2, 2]");
}

TEST(Kernels, MergeCachesCollectAcrossFlushes) {
  const std::vector blocks = {block_of({int4s({1, 2}), texts({"a", "b"})}), block_of({int4s({3}), texts({null})})};
  DataBlockMergeCache cache(blocks[0].meta());
  cache.indexes = {{1, 0}, {0, 1}};
  cache.flush(blocks);
  // A flush uses up the collected indexes, so only the new one is merged next, after the rows
  // already there.
  cache.indexes.push_back({0, 0});
  cache.flush(blocks);
  EXPECT_THAT(rows_of(cache.take()), ElementsAre("3|NULL", "2|b", "1|a"));
  // Taking leaves the cache empty but with its column types.
  EXPECT_EQ(text_of(cache.take().column(1)), "BINARY[]");

  ColumnMergeCache numbers(INT4);
  numbers.indexes = {{1, 0}};
  EXPECT_THAT([&] { numbers.take(); }, PanicsWith("assertion failed: self.indexes.is_empty()"));
  // The refused take left the index in place, so this flush still finds it.
  numbers.flush(column_refs_at(blocks, 0));
  EXPECT_EQ(text_of(numbers.take()), "INT4[3]");
}

TEST(Kernels, MisuseIsAPanic) {
  const Column one = int4s({1});
  // 2048 copies of 2^20 bytes make 2^31, one more than a signed 32-bit offset can hold.
  const Column megabyte = texts({std::string(1 << 20, 'x')});
  // Types are compared even when no row is to be merged, as the two cases with an empty row list
  // show. The cases that filter work on a copy, so `one` keeps its single row for those after
  // them.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { merged(one, {{1, 0}}, {one}); }, "Column merge indexes(1) out of bound"},
      {[&] { merged(one, {{0, 1}}, {one}); }, "out of bounds"},
      {[&] { merged(Column(INT8), {}, {one}); }, "Cast column with type INT4 to array \"PrimitiveArray<i64>\""},
      {[&] { merged(scaled_decimals(0, {1}), {}, {Column(INT8)}); }, "Cast column with type INT8 to array"},
      {[&] { one.permute(Indexes{0, 1}); }, "out of bounds"},
      {[&] { one.permute_or_null(Indexes{kNullRow, 1}); }, "out of bounds"},
      {[&] { Column(one).shrink(one); }, "Cast column with type INT4 to array \"BooleanArray\""},
      {[&] { Column(one).shrink(bools({true, true})); }, "a selection of 2 rows"},
      {[&] { MutableColumn(INT4).merge_column(one, 0, one, 1, std::vector<uint8_t>{0}); }, "out of bounds"},
      {[&] { one.slice(1, SIZE_MAX); }, "out of range"},
      {[&] { one.value_at(1); }, "assertion failed"},
      {[&] { Column(INT8, one.as_primitive<int32_t>()); }, "assertion failed: array_type.eq(array.data_type())"},
      {[&] { Column::from_value(DATE, Value::of<INT4>(5), 1); }, "unexpected value type: INT4(5)"},
      {[&] { Column::from_values(DECIMAL, {{Value::of<BINARY>("h")}}); }, "Got unexpected value:BINARY([104])"},
      {[&] { megabyte.permute(Indexes(2048, 0)); }, "offset overflow"},
      {[&] { Column::from_value(BINARY, megabyte.value_at(0), 2048); }, "offset overflow"},
  };
  for (const auto& [misuse, message] : cases) EXPECT_THAT(misuse, PanicsWith(message));
  // With no rows to fill, the value's type is not looked at, though the same value panics above
  // when one row is wanted.
  EXPECT_EQ(text_of(Column::from_value(DATE, Value::of<INT4>(5), 0)), "DATE[]");
}

}  // namespace
}  // namespace velmora::test
