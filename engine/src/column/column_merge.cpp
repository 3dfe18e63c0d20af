#include "column/column_merge.h"

#include "base/panic.h"

namespace velmora {

std::vector<const Column*> column_refs(std::span<const Column> columns) {
  std::vector<const Column*> refs(columns.size());
  std::ranges::transform(columns, refs.begin(), [](const Column& column) { return &column; });
  return refs;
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
