#include "column/column_merge.h"

#include "base/panic.h"
#include "column/mutable_column.h"

namespace velmora {

std::vector<const Column*> column_refs(std::span<const Column> columns) {
  std::vector<const Column*> refs(columns.size());
  std::ranges::transform(columns, refs.begin(), [](const Column& column) { return &column; });
  return refs;
}

DataBlock freeze_block(std::span<MutableColumn> builders) {
  std::vector<Column> columns(builders.size());
  std::ranges::transform(builders, columns.begin(), &MutableColumn::task_as_column);
  return DataBlock::from_columns(std::move(columns));
}

void ColumnMergeCache::flush(ColumnRefs sources) {
  column.merge(indexes, sources);
  indexes.clear();
}

Column ColumnMergeCache::take() {
  check(indexes.empty(), "assertion failed: self.indexes.is_empty()");
  return column.take();
}

void DataBlockMergeCache::flush(std::span<const DataBlock> sources) {
  for (size_t position = 0; Column & column : block.columns_mut()) {
    column.merge(indexes, column_refs_at(sources, position++));
  }
  indexes.clear();
}

}  // namespace velmora
