/*
 * Checks the binary stream form of columns and blocks: its exact bytes, round trips through memory
 * and files, and its behaviour on cut or malformed input. encoded and decoded go through a string,
 * while fill reads into an existing block whose column types are already fixed. Reading has three
 * outcomes that the tests keep apart: a clean end of the stream, an error result, and a panic for
 * misuse or an unknown type.
 */
#include "column/column_io.h"

#include <cstdio>

#include "column/random_columns.h"
#include "support/matchers.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using namespace std::string_literals;

template <class T>
std::string image(std::initializer_list<T> numbers) {
  // The numbers are copied in the byte order of the host, so the expected streams below follow it
  // as well.
  return {reinterpret_cast<const char*>(numbers.begin()), numbers.size() * sizeof(T)};
}
std::string u64(uint64_t number) { return image({number}); }

template <class Record>
std::string encoded(const Record& record) {
  std::string bytes;
  StringSink sink(bytes);
  const uint64_t size = unwrap(record.generic_write(sink));
  // The writer's reported size must match what reached the sink, since readers of files rely on it
  // for the length.
  EXPECT_EQ(size, bytes.size());
  return bytes;
}

Result<std::optional<DataBlock>> decoded(std::string_view bytes) {
  SliceSource source(bytes);
  return DataBlock::from_reader(source);
}

// The block is taken by value, so the caller's handle can be used again for the next input.
Result<bool> fill(DataBlock block, std::string_view bytes) {
  SliceSource source(bytes);
  return block.generic_read(source);
}

TEST(ColumnIo, LayoutsAreExact) {
  // The second slot holds 77 under a null, and the stream must show 0 there.
  const Column leftover = int4s({1, 77, 3}).with_validity(int4s({1, null, 3}).validity());
  // After the type byte, fixed-width columns and booleans write the validity and then the values,
  // each led by its count; a validity count of 0 means no bitmap. Types with offsets write these
  // first and the validity last. The byte 5 is binary 101: first and third row set. The sliced
  // text keeps its offsets 5, 8, 8 and so writes the whole buffer, "hello" included, while the
  // sliced booleans are packed anew from bit 0.
  const std::pair<Column, std::string> cases[] = {
      {leftover, "\3" + u64(3) + "\5" + u64(3) + image({1, 0, 3})},
      {Column(BOOL), "\1" + u64(0) + u64(0)},
      {bools({true, true, null, true, true}).slice(1, 3), "\1" + u64(3) + "\5" + u64(3) + "\5"},
      {intervals({MonthDayNano{1, 2, 3}}), "\14" + u64(0) + u64(1) + image({1, 2, 3, 0})},
      {Column(BINARY), "\15" + u64(1) + image({0}) + u64(0) + u64(0)},
      {texts({"hello", "abc", ""}).slice(1, 2), "\15" + u64(3) + image({5, 8, 8}) + u64(8) + "helloabc" + u64(0)},
      {scaled_decimals(2, {500, null}), "\7" + u64(3) + image({0, 6, 6}) + u64(6) + "\1\0\0\0\5\0"s + u64(2) + "\1"},
  };
  for (const auto& [column, bytes] : cases) EXPECT_EQ(encoded(column), bytes) << text_of(column);
}

TEST(ColumnIo, BlocksSurviveMemoryAndFiles) {
  RandomColumns random;
  RandomColumns::for_each_type([&](ColumnType type) {
    // The product is zero whenever either draw is, so empty blocks come up often.
    const size_t rows = random.below(3) * random.below(100);
    const DataBlock block = block_of({random.column(type, rows), random.column(BINARY, rows)});
    const DataBlock copy = unwrap(decoded(encoded(block))).value();
    ASSERT_EQ(text_of(copy.column(0)), text_of(block.column(0)));

    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
    FileSink sink(fileno(file.get()));
    // Column and block follow each other in one file, so each reader must stop exactly where its
    // part ends.
    const uint64_t size = unwrap(block.column(0).generic_write(sink)) + unwrap(block.generic_write(sink));
    FileSource source(fileno(file.get()), 0, size);
    Column column(type);
    DataBlock filled = DataBlock::empty(block.meta());
    // In the second round the source is at its end: the reads report false and must leave the
    // contents as they were.
    for (const bool more : {true, false}) {
      ASSERT_EQ(unwrap(column.generic_read(source)), more);
      ASSERT_EQ(unwrap(filled.generic_read(source)), more);
      ASSERT_EQ(rows_of(column), rows_of(block.column(0)));
      ASSERT_EQ(rows_of(filled), rows_of(block));
    }
  });
}

TEST(ColumnIo, ABlockCutAnywhereIsAnError) {
  const DataBlock block = block_of({int2s({1, null}), bools({true, null}), texts({"ab", null})});
  const std::string bytes = encoded(block);
  for (size_t size = 0; size < bytes.size(); ++size) {
    // A block starts with its eight-byte column count. A stream ending within that counts as
    // having no further block, not as an error.
    if (size < 8) {
      EXPECT_FALSE(unwrap(decoded(bytes.substr(0, size))));
      EXPECT_FALSE(unwrap(fill(block, bytes.substr(0, size))));
    } else {
      EXPECT_THAT(decoded(bytes.substr(0, size)), FailsWith("failed to fill whole buffer")) << size;
      EXPECT_THAT(fill(block, bytes.substr(0, size)), FailsWith("failed to fill whole buffer")) << size;
    }
  }
}

TEST(ColumnIo, HostileInputIsRefused) {
  // One text column with the two bytes "ab", no validity and the given offsets.
  const auto text_block = [](std::initializer_list<int32_t> offsets) {
    return u64(1) + "\15" + u64(offsets.size()) + image(offsets) + u64(2) + "ab" + u64(0);
  };
  const std::string unequal = u64(2) + encoded(int4s({1})) + encoded(int4s({1, 2}));
  // The counts are far larger than the data and must be refused before memory is set aside for
  // them; 2^61 values of eight bytes would even wrap a 64-bit size to 0. In the offsets 0, 9, 2
  // only the middle one is out of range, so checking the last is not enough.
  const std::pair<std::string, std::string> cases[] = {
      {u64(UINT64_MAX) + encoded(int4s({1})), "failed to fill whole buffer"},
      {u64(1) + "\4" + u64(0) + u64(uint64_t{1} << 61), "failed to fill whole buffer"},
      {u64(1) + "\4" + u64(UINT64_MAX), "failed to fill whole buffer"},
      {u64(1) + "\4" + u64(2) + "\3" + u64(1) + u64(7), "validity mask length must match the number of values"},
      {u64(1) + "\1" + u64(2) + "\3" + u64(0), "validity mask length must match the number of values"},
      {text_block({}), "offsets must not exceed the values length"},
      {text_block({0, 3}), "offsets must not exceed the values length"},
      {text_block({-1, 2}), "offsets must not exceed the values length"},
      {text_block({0, 9, 2}), "offsets must not exceed the values length"},
      {unequal, "columns of a block must have the same length"},
  };
  for (const auto& [bytes, message] : cases) EXPECT_THAT(decoded(bytes), FailsWith(message));

  EXPECT_THAT(fill(DataBlock::empty({{INT4, INT4}}), unequal), FailsWith("must have the same length"));
  // The type of the first column is compared before the lengths, so this message wins over the one
  // above.
  EXPECT_THAT(fill(DataBlock::empty({{INT8, INT4}}), unequal), FailsWith("type should be INT8, but got INT4"));
  EXPECT_THAT([&] { return fill(DataBlock::empty({{INT4}}), unequal); }, PanicsWith("2 columns fills a block of 1"));
  // These are the numbers just outside the type bytes 1 to 13.
  for (const char type : {0, 14}) {
    EXPECT_THAT([&] { return decoded(u64(1) + type); }, PanicsWith("internal error: entered unreachable code"));
  }
}

TEST(ColumnIo, BitsPastTheEndOfABitmapMeanNothing) {
  // Of the validity byte fd, binary 11111101, only the lowest two bits count: one valid row and
  // one null. The rest are set, as are the unused value bits.
  Column column = unwrap(decoded(u64(1) + "\1" + u64(2) + "\xfd" + u64(2) + "\xff"))->take().columns_mut()[0].take();
  EXPECT_EQ(column.null_count(), 1);
  MutableColumn builder(std::move(column));
  // The appended false and null land on bits that were set in the input, so they come out right
  // only if those are cleared.
  builder.push(Value::of<BOOL>(false));
  builder.push(null);
  EXPECT_EQ(text_of(builder.task_as_column()), "BOOL[true, NULL, false, NULL]");
}

TEST(ColumnIo, FileFailuresAreErrors) {
  FileSink sink(-1);
  EXPECT_THAT(DataBlock().generic_write(sink), FailsWith("Bad file descriptor"));
  FileSource source(-1, 0, 100);
  EXPECT_THAT(DataBlock::from_reader(source), FailsWith("Bad file descriptor"));
}

// Writing always panics, and reading does once the fields are there; a list with too few elements
// is an ordinary error before that.
TEST(ColumnIo, ColumnsHaveNoJsonForm) {
  EXPECT_THAT([] { json::to_string(int4s({1})); }, PanicsWith("not implemented: serialize array"));
  EXPECT_THAT([] { return json::from_string<Column>(R"({"atttype":"INT4","array":[]})"); },
              PanicsWith("not implemented: deserialize array"));
  EXPECT_THAT(json::from_string<Column>(R"(["INT4"])"), FailsWith("struct Column with 2 elements"));
}

}  // namespace
}  // namespace velmora::test
