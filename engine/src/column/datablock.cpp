#include "column/datablock.h"

#include <iterator>

#include "base/panic.h"
#include "column/column_merge.h"
#include "column/column_shrink.h"

namespace velmora {
namespace {

template <class List, class Make>
std::vector<Column> column_for_each(List&& list, Make make) {
  std::vector<Column> columns;
  columns.reserve(list.size());
  for (auto& item : list) columns.push_back(make(item));
  return columns;
}

}  // namespace

DataBlock::DataBlock(Meta meta, std::vector<Column> columns) : meta_(std::move(meta)), columns_(std::move(columns)) {}

DataBlock DataBlock::from_columns(std::vector<Column> columns) {
  auto types = std::make_shared<std::vector<ColumnType>>(columns.size());
  std::ranges::transform(columns, types->begin(), &Column::atttype);
  return {std::move(types), std::move(columns)};
}

DataBlock DataBlock::empty(std::span<const ColumnType> types) {
  return from_columns(column_for_each(types, [](ColumnType type) { return Column(type); }));
}

DataBlock DataBlock::from_join(DataBlock left, DataBlock right) {
  std::ranges::move(right.columns_, std::back_inserter(left.columns_));
  return from_columns(std::move(left.columns_));
}

DataBlock DataBlock::concatenate(std::span<const DataBlock> blocks) {
  if (blocks.empty()) return {};
  std::vector<Column> columns;
  for (const ColumnType type : blocks.front().meta()) {
    columns.push_back(Column::concatenate(type, column_refs_at(blocks, columns.size())));
  }
  return {blocks.front().meta_, std::move(columns)};
}

const Column& DataBlock::column(size_t index) const { return checked_at(columns_, index); }

DataBlock DataBlock::slice(size_t offset, size_t length) const {
  return {meta_, column_for_each(columns_, [&](const Column& column) { return column.slice(offset, length); })};
}

DataBlock DataBlock::permute(const RowIndexes& rows) const {
  return {meta_, column_for_each(columns_, [&](const Column& column) { return column.permute(rows); })};
}

DataBlock DataBlock::take() {
  return {meta_, column_for_each(columns_, [](Column& column) { return column.take(); })};
}

void DataBlock::shrink(const Bitmap& selection) {
  const RowFilter filter(selection);
  for (Column& column : columns_) filter.shrink(column);
}

uint64_t DataBlock::estimate_mem_size() const {
  uint64_t total = 0;
  for (const Column& column : columns_) total += column.estimate_mem_size();
  return total;
}

std::string DataBlock::debug_string() const {
  return fmt::format("DataBlock {{ meta: {}, columns: {} }}",
                     json::debug_string(std::vector(meta().begin(), meta().end())), json::debug_string(columns_));
}

std::vector<Column> null_columns(std::span<const ColumnType> types, const DataBlock& reference) {
  return column_for_each(types,
                         [&](ColumnType type) { return Column::from_value(type, std::nullopt, reference.num_rows()); });
}

std::vector<Column> broadcast_row(std::span<const Column> columns, size_t row, size_t count) {
  return column_for_each(columns, [&](const Column& column) {
    const ScaledDecimalArray* decimals = column.scaled();
    if (decimals == nullptr) return Column::from_value(column.atttype(), column.value_at(row), count);
    const Column integers(ColumnType::INT8, decimals->unscaled());
    const Column repeated = Column::from_value(ColumnType::INT8, integers.value_at(row), count);
    return Column(ScaledDecimalArray(repeated.as_primitive<int64_t>(), decimals->scale()));
  });
}

}  // namespace velmora
