// Helpers around Column::merge: lists of sources, and columns and blocks that are assembled over many merges.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "column/datablock.h"

namespace velmora {

class MutableColumn;

/// The column at `position` of each block, as sources of a merge. `block_of` leads from an item to its DataBlock.
template <class List, class BlockOf = std::identity>
std::vector<const Column*> column_refs_at(const List& blocks, size_t position, BlockOf block_of = {}) {
  std::vector<const Column*> refs;
  refs.reserve(std::size(blocks));
  for (const auto& item : blocks) refs.push_back(&std::invoke(block_of, item).column(position));
  return refs;
}

/// The addresses of the columns, as sources of a merge.
std::vector<const Column*> column_refs(std::span<const Column> columns);

/// A block of the rows that the builders hold, which are left empty and reusable.
DataBlock freeze_block(std::span<MutableColumn> builders);

/// A column under assembly. Its owner adds to `indexes`, and flushes while the sources that they name are at hand.
struct ColumnMergeCache {
  explicit ColumnMergeCache(ColumnType type) : column(type) {}

  void flush(ColumnRefs sources);
  /// The rows flushed so far; the cache starts over. Panics if rows are still pending.
  Column take();

  std::vector<RowRef> indexes;
  Column column;
};

/// As ColumnMergeCache, for all the columns of a block.
struct DataBlockMergeCache {
  explicit DataBlockMergeCache(std::span<const ColumnType> types) : block(DataBlock::empty(types)) {}

  void flush(std::span<const DataBlock> sources);
  /// The rows flushed so far. Pending rows stay pending.
  DataBlock take() { return block.take(); }

  std::vector<RowRef> indexes;
  DataBlock block;
};

}  // namespace velmora
