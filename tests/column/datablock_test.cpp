/*
 * Checks blocks of equally long columns: joining, slicing, filtering, repeating rows and
 * estimating size. Results are mostly compared as row text, with cells separated by a bar. The
 * last test covers the sparse form, where a column may be absent until it is filled in and the row
 * count is therefore kept separately.
 */
#include "column/datablock.h"

#include "column/sparse_datablock.h"
#include "support/columns.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::ElementsAre;

TEST(DataBlock, JoinsSlicesFiltersAndConcatenates) {
  DataBlock block = DataBlock::from_join(block_of({int4s({1, 2, 3})}), block_of({texts({"a", null, "c"})}));
  EXPECT_THAT(std::vector(block.meta().begin(), block.meta().end()), ElementsAre(INT4, BINARY));
  EXPECT_THAT(rows_of(DataBlock::concatenate({{block.slice(2, 1), block.slice(0, 2)}})),
              ElementsAre("3|c", "1|a", "2|NULL"));

  const int32_t* memory = block.column(0).as_primitive<int32_t>().view();
  // A selection that keeps every row must leave the column in its memory, which the pointer shows.
  block.shrink(bools({true, true, true}));
  EXPECT_EQ(block.column(0).as_primitive<int32_t>().view(), memory);
  // A null in the selection drops the row just as false does, so only the second row stays.
  block.shrink_unordered(bools({false, true, null}));
  EXPECT_EQ(block.debug_string(),
            "DataBlock { meta: [INT4, BINARY], columns: [Column { atttype: INT4, array: [INT4(2)] }, "
            "Column { atttype: BINARY, array: [None] }] }");
  EXPECT_THAT([&] { block.column(2); }, PanicsWith("out of bounds"));
}

TEST(DataBlock, RepeatsRowsAndNulls) {
  const DataBlock block = block_of({bools({false, true}), texts({"a", null}), scaled_decimals(2, {1, 150})});
  // Row 1 is repeated twice; 150 at scale 2 prints as 1.5.
  EXPECT_THAT(rows_of(block_of(broadcast_row(block.columns(), 1, 2))), ElementsAre("true|NULL|1.5", "true|NULL|1.5"));
  EXPECT_THAT(rows_of(block_of(single_row_columns(block.columns(), 0))), ElementsAre("false|a|0.01"));
  // Only the row count is taken from the block, two here and none below.
  EXPECT_EQ(text_of(null_columns({{INTERVAL}}, block)[0]), "INTERVAL[NULL, NULL]");
  EXPECT_EQ(text_of(null_columns({{DATE}}, DataBlock())[0]), "DATE[]");
}

TEST(DataBlock, EstimatesItsSize) {
  EXPECT_EQ(Column::from_value(INT8, Value::of<INT8>(1), 10).estimate_mem_size(), 80);
  // Ten validity bits take two bytes on top of the 80 for the values.
  EXPECT_EQ(Column::from_value(INT8, null, 10).estimate_mem_size(), 82);
  // The text has four offsets of four bytes and 12 bytes of content, 28 in all; the booleans need
  // one byte for values and one for validity.
  EXPECT_EQ(block_of({texts({"four", "four", "four"}), bools({true, null, true})}).estimate_mem_size(), 28 + 2);
}

TEST(SparseDataBlock, CountsItsRowsWithOrWithoutColumns) {
  SparseDataBlock bare{.columns = {null}, .tuples = 3};
  bare.shrink(bools({true, null, true}));
  // With no column to count, tuples alone records that two rows were selected.
  EXPECT_EQ(bare.tuples, 2);
  EXPECT_THAT([&] { std::move(bare).into_columns(); }, PanicsWith("not materialised"));

  SparseDataBlock block{.columns = {null, int4s({1, 2, 3})}, .tuples = 3};
  block.shrink(bools({false, null, true}));
  EXPECT_FALSE(block.column(0));
  // The column filled in late must have the length after the filter, which is one row.
  block.columns[0] = texts({"late"});
  EXPECT_THAT(rows_of(block_of(std::move(block).into_columns())), ElementsAre("late|3"));
}

}  // namespace
}  // namespace velmora::test
