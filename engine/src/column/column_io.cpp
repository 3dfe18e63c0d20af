/*
 * Writes columns and blocks as byte records and reads them back. A column is a type tag and a
 * body, whose parts write_body and read_body must keep in one order; encoded_size repeats that
 * layout as arithmetic and has to follow any change. A block is a count of columns and then the
 * columns. Readers ask the source for the bytes before they allocate, and compare lengths before
 * they build an array. Running out of input between records is a normal end and not an error.
 */
#include "column/column_io.h"

#include <functional>

#include "base/overloaded.h"
#include "base/panic.h"

namespace velmora {
namespace {

constexpr uint64_t kCountBytes = sizeof(uint64_t);

// The count is in items, not bytes, and the items follow as they lie in memory.
template <class T>
Status write_counted(std::span<const T> items, ByteSink& sink) {
  TRY(sink.write_u64(items.size()));
  return sink.write_all(std::as_bytes(items));
}

template <class T>
Result<Buffer<T>> read_counted(ByteSource& source) {
  const uint64_t count = TRY(source.read_u64());
  // Tested before the allocation, so a count that the input cannot back fails without asking for
  // its memory.
  TRY(source.require(count, sizeof(T)));
  MutableBuffer<T> items(count);
  TRY(source.read_exact(std::as_writable_bytes(items.span())));
  return items.freeze();
}

template <class T>
Status write_body(const PrimitiveArray<T>& array, ByteSink& sink) {
  TRY(encode_bitmap(array.validity(), sink));
  if (array.null_count() == 0) return write_counted(array.values(), sink);
  // A kernel need not write the slots of NULL rows, and whatever the heap held there must not leave the process.
  MutableBuffer<T> values(array.values());
  array.validity()->for_each_unset([&](size_t row) { values[row] = T{}; });
  return write_counted<T>(values.span(), sink);
}

Status write_body(const BooleanArray& array, ByteSink& sink) {
  TRY(encode_bitmap(array.validity(), sink));
  // Goes out as true_rows, so a NULL row is written as false, whatever its value bit was.
  return encode_bitmap(array.true_rows(), sink);
}

Status write_body(const BinaryArray& array, ByteSink& sink) {
  // The offsets count from the start of the byte buffer, so for a slice the whole buffer is
  // written with them. The validity comes last here, unlike in the other bodies.
  TRY(write_counted(array.offsets(), sink));
  TRY(write_counted<char>(array.bytes(), sink));
  return encode_bitmap(array.validity(), sink);
}

Status check_validity(const Validity& validity, size_t rows) {
  if (!validity || validity->len() == rows) return {};
  return internal_error("validity mask length must match the number of values");
}

template <class T>
Result<Array<T>> read_body(ByteSource& source) {
  Validity validity = TRY(decode_bitmap(source));
  Buffer<T> values = TRY(read_counted<T>(source));
  TRY(check_validity(validity, values.size()));
  return Array<T>(std::move(values), std::move(validity));
}

template <>
Result<BooleanArray> read_body(ByteSource& source) {
  Validity validity = TRY(decode_bitmap(source));
  // A column without rows writes the length 0, which decode_bitmap reads as no bitmap, so an empty
  // one is put in its place.
  Bitmap values = TRY(decode_bitmap(source)).value_or(Bitmap());
  TRY(check_validity(validity, values.len()));
  return BooleanArray(std::move(values), std::move(validity));
}

// The first offset may be above 0, as in a slice. With both ends in range and no step downwards,
// all offsets are in range: {0, 3, 2} over 5 bytes passes at the ends and fails on 3 before 2.
bool offsets_fit(std::span<const int32_t> offsets, size_t byte_count) {
  if (offsets.empty() || offsets.front() < 0 || std::cmp_greater(offsets.back(), byte_count)) return false;
  // Without an early exit the loop vectorises.
  bool ascending = true;
  for (size_t i = 1; i < offsets.size(); ++i) ascending &= offsets[i - 1] <= offsets[i];
  return ascending;
}

template <>
Result<BinaryArray> read_body(ByteSource& source) {
  Buffer<int32_t> offsets = TRY(read_counted<int32_t>(source));
  Buffer<char> bytes = TRY(read_counted<char>(source));
  Validity validity = TRY(decode_bitmap(source));
  // This must come before the subtraction below, which would wrap for a record without offsets.
  if (!offsets_fit(offsets.span(), bytes.size())) return internal_error("offsets must not exceed the values length");
  TRY(check_validity(validity, offsets.size() - 1));
  return BinaryArray(std::move(offsets), std::move(bytes), std::move(validity));
}

/// Nothing at the end of the stream.
Result<std::optional<uint64_t>> read_column_count(ByteSource& source) {
  // A rest too short for a count, 1 to 7 bytes, is skipped and also taken as the end.
  if (source.remaining() >= kCountBytes) return TRY(source.read_u64());
  source.skip_to_end();
  return std::nullopt;
}

Status check_equal_lengths(std::span<const Column> columns) {
  if (std::ranges::adjacent_find(columns, std::not_equal_to{}, &Column::len) == columns.end()) return {};
  return internal_error("columns of a block must have the same length");
}

}  // namespace

Status encode_column_type(ColumnType type, ByteSink& sink) {
  // The tag is the type's number plus one, so type 0 is written as 1 and a tag of 0 names no type.
  return sink.write_all(std::array{static_cast<std::byte>(std::to_underlying(type) + 1)});
}

Result<std::optional<ColumnType>> decode_column_type(ByteSource& source) {
  if (source.remaining() == 0) return std::nullopt;
  std::byte tag{};
  TRY(source.read_exact({&tag, 1}));
  const auto number = std::to_integer<size_t>(tag);
  if (number == 0 || number > kColumnTypeNames.size()) panic_unreachable();
  return static_cast<ColumnType>(number - 1);
}

Status encode_bitmap(const std::optional<Bitmap>& bitmap, ByteSink& sink) {
  // An absent bitmap and one of length 0 are written alike, and both read back as absent.
  TRY(sink.write_u64(bitmap ? bitmap->len() : 0));
  if (!bitmap) return {};
  // Repacking costs a few cycles per 64 rows, and clears the bits past the end wherever the bitmap starts.
  MutableBuffer<uint64_t> words(bitmap->word_count());
  for (size_t index = 0; index < words.size(); ++index) words[index] = bitmap->word(index);
  return sink.write_all(std::as_bytes(words.span()).first(bytes_for_bits(bitmap->len())));
}

Result<std::optional<Bitmap>> decode_bitmap(ByteSource& source) {
  const uint64_t length = TRY(source.read_u64());
  if (length == 0) return std::nullopt;
  TRY(source.require(bytes_for_bits(length)));
  // Zeroed because the input need not fill the last word: 9 bits take 2 bytes, and the other 6
  // bytes of the word would otherwise be uninitialised.
  MutableBuffer<uint64_t> words(words_for_bits(length), 0);
  TRY(source.read_exact(std::as_writable_bytes(words.span()).first(bytes_for_bits(length))));
  return Bitmap(words.freeze(), length);
}

Result<Column> decode_array_generic(ColumnType type, ByteSource& source) {
  return visit_native(type, [&]<class T>() -> Result<Column> { return Column(type, TRY(read_body<T>(source))); });
}

uint64_t encoded_size(const Column& column) {
  return column.visit([](const auto& array) {
    const auto values = Overloaded{
        [](const BooleanArray& bits) { return bytes_for_bits(bits.len()); },
        [](const BinaryArray& strings) {
          return strings.offsets().size_bytes() + kCountBytes + strings.bytes().size();
        },
        [](const auto& fixed) { return fixed.values().size_bytes(); },
    };
    // Ten int32_t rows with a validity take 8 + 2 bytes for it and 8 + 40 for the values, 58
    // besides the tag.
    const uint64_t validity = kCountBytes + (array.validity() ? bytes_for_bits(array.len()) : 0);
    return sizeof(ColumnType) + validity + kCountBytes + values(array);
  });
}

uint64_t encoded_size(const DataBlock& block) {
  uint64_t size = kCountBytes;
  for (const Column& column : block.columns()) size += encoded_size(column);
  return size;
}

Result<uint64_t> Column::generic_write(ByteSink& sink) const {
  TRY(encode_column_type(atttype_, sink));
  TRY(visit([&](const auto& array) { return write_body(array, sink); }));
  return encoded_size(*this);
}

Result<std::optional<Column>> Column::from_reader(ByteSource& source) {
  const std::optional<ColumnType> type = TRY(decode_column_type(source));
  if (!type) return std::nullopt;
  return TRY(decode_array_generic(*type, source));
}

Result<bool> Column::generic_read(ByteSource& source) {
  const std::optional<ColumnType> type = TRY(decode_column_type(source));
  if (!type) return false;
  if (*type != atttype_) return internal_error("The column type should be {}, but got {}", atttype_, *type);
  *this = TRY(decode_array_generic(atttype_, source));
  return true;
}

Result<uint64_t> DataBlock::generic_write(ByteSink& sink) const {
  TRY(sink.write_u64(columns_.size()));
  uint64_t size = kCountBytes;
  for (const Column& column : columns_) size += TRY(column.generic_write(sink));
  return size;
}

Result<std::optional<DataBlock>> DataBlock::from_reader(ByteSource& source) {
  const std::optional<uint64_t> count = TRY(read_column_count(source));
  if (!count) return std::nullopt;
  std::vector<Column> columns;
  while (columns.size() < *count) {
    // A column takes at least its tag byte, so fewer bytes than columns still to come cannot be a
    // whole block. The test also ensures that from_reader does not meet the end of the input,
    // where value() would have nothing to give.
    TRY(source.require(*count - columns.size()));
    columns.push_back(TRY(Column::from_reader(source)).value());
  }
  TRY(check_equal_lengths(columns));
  return from_columns(std::move(columns));
}

Result<bool> DataBlock::generic_read(ByteSource& source) {
  const std::optional<uint64_t> count = TRY(read_column_count(source));
  if (!count) return false;
  check(*count == columns_.size(), "assertion failed: a record of {} columns fills a block of {}", *count,
        columns_.size());
  for (Column& column : columns_) {
    // At the end of the input generic_read would return false, which is not looked at here;
    // requiring a byte turns that case into an error.
    TRY(source.require(1));
    TRY(column.generic_read(source));
  }
  TRY(check_equal_lengths(columns_));
  return true;
}

}  // namespace velmora
