/*
 * Decimal columns come in two forms, integers that share one scale and plain decimal bytes, and
 * these tests pin down when a column keeps, gains or loses the first. They build small columns,
 * run kernels on them and check both the text of the rows and the scale that is left. Copies of a
 * column are also read from several threads to compare the address of their bytes.
 */
#include <thread>

#include "column/column_merge.h"
#include "support/columns.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using enum ColumnType;

// A null result means the column has no scaled form, which its text alone would not show.
std::optional<int> scale_of(const Column& column) {
  return column.scaled() != nullptr ? std::optional(column.scaled()->scale()) : null;
}

Column concatenated(const std::vector<Column>& parts) { return Column::concatenate(DECIMAL, column_refs(parts)); }

TEST(ScaledDecimal, KernelsKeepTheFormWhileScalesAgree) {
  const Column cents = scaled_decimals(2, {150, null, -1});
  Column filtered = cents.slice(1, 2);
  // The slice holds NULL and -1, and the filter keeps the second, so row 0 is now -0.01.
  filtered.shrink(bools({false, true}));
  Column merged(DECIMAL);
  merged.merge(std::array{RowRef{1, 0}}, std::array<const Column*, 2>{&cents, &filtered});
  EXPECT_EQ(text_of(merged), "DECIMAL[-0.01]");
  EXPECT_EQ(scale_of(merged), 2);
  EXPECT_EQ(scale_of(cents.permute_or_null({{kNullRow, 0}})), 2);
  // Parts without rows do not count: neither the empty column nor the empty one of scale 3 spoils
  // the common scale.
  EXPECT_EQ(scale_of(concatenated({Column(DECIMAL), cents, scaled_decimals(3, {}), cents})), 2);

  const Column mixed = concatenated({cents, scaled_decimals(3, {1})});
  EXPECT_EQ(text_of(mixed), "DECIMAL[1.5, NULL, -0.01, 0.001]");
  EXPECT_EQ(scale_of(mixed), null);
}

TEST(ScaledDecimal, ByteFormsDecodeOnlyIfEveryRowFits) {
  // The longest fraction sets the scale: -0.125 needs 3 digits, so 100000 is held as 100000000.
  const Column decoded(decimals({"100000", null, "-0.125", "0"}).to_scaled().value());
  EXPECT_EQ(scale_of(decoded), 3);
  EXPECT_EQ(text_of(decoded), "DECIMAL[100000, NULL, -0.125, 0]");
  EXPECT_FALSE(decimals({"1", "NaN"}).to_scaled());
  // 0.1 asks for scale 1, where 10^18 becomes 10^19, more than an int64_t holds.
  EXPECT_FALSE(decimals({"1000000000000000000", "0.1"}).to_scaled());
  EXPECT_FALSE(texts({decimal_bytes("1")}).to_scaled());
}

TEST(ScaledDecimal, AligningIgnoresNullSlotsAndIsAllOrNothing) {
  // This value cannot be multiplied by 100 to reach scale 2, so the 7 beside it must stay in bytes
  // too.
  const Column huge = scaled_decimals(0, {INT64_MAX});
  std::vector columns = {decimals({"7"}), scaled_decimals(2, {5}), huge};
  align_decimal_scales(columns);
  EXPECT_EQ(scale_of(columns[0]), null);

  // The same number still lies in the slot, but under a NULL it no longer blocks the alignment.
  columns[2] = huge.with_validity(Bitmap::filled(1, false));
  align_decimal_scales(columns);
  EXPECT_EQ(scale_of(concatenated(columns)), 2);
  EXPECT_EQ(text_of(concatenated(columns)), "DECIMAL[7, 0.05, NULL]");
}

TEST(ScaledDecimal, CopiesOnAllThreadsShareOneEncoding) {
  const Column column = scaled_decimals(2, Cells<int64_t>(10000, 12345));
  std::array<const char*, 4> seen{};
  {
    // The lambda captures the column by value, so each thread encodes through its own copy. The
    // vector's end joins the threads, and only then is `seen` complete.
    std::vector<std::jthread> threads;
    for (const char*& bytes : seen) threads.emplace_back([&bytes, column] { bytes = column.as_binary()[0].data(); });
  }
  EXPECT_THAT(seen, testing::Each(column.as_binary()[0].data()));
}

}  // namespace
}  // namespace velmora::test
