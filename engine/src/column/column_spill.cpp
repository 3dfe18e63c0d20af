// A record is the column count, and for each column one byte for its form followed by the column.
#include "column/column_spill.h"

namespace velmora {
namespace {

/// Any other form is the scale of a column that follows as INT8.
constexpr std::byte kPlainForm{0xFF};

}  // namespace

Status write_spilled(const DataBlock& block, ByteSink& sink) {
  TRY(sink.write_u64(block.num_columns()));
  for (const Column& column : block.columns()) {
    const ScaledDecimalArray* decimals = column.scaled();
    TRY(sink.write_all(std::array{decimals != nullptr ? static_cast<std::byte>(decimals->scale()) : kPlainForm}));
    TRY((decimals != nullptr ? Column(ColumnType::INT8, decimals->unscaled()) : column).generic_write(sink));
  }
  return {};
}

Result<DataBlock> read_spilled(ByteSource& source) {
  const uint64_t count = TRY(source.read_u64());
  std::vector<Column> columns;
  while (columns.size() < count) {
    TRY(source.require(2));
    std::byte form{};
    TRY(source.read_exact({&form, 1}));
    Column column = TRY(Column::from_reader(source)).value();
    if (form != kPlainForm)
      column = Column(ScaledDecimalArray(column.as_primitive<int64_t>(), std::to_integer<int>(form)));
    columns.push_back(std::move(column));
  }
  return DataBlock::from_columns(std::move(columns));
}

}  // namespace velmora
