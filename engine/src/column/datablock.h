// The unit that flows between plan nodes: columns of equal length, and the list of their types. Copying, slicing and
// joining blocks copy no values.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "column/column.h"

namespace velmora {

class DataBlock {
 public:
  /// A block without columns.
  DataBlock() = default;

  /// Equal lengths are the caller's duty.
  static DataBlock from_columns(std::vector<Column> columns);
  /// One empty column per type.
  static DataBlock empty(std::span<const ColumnType> types);
  /// The columns of `left`, then those of `right`.
  static DataBlock from_join(DataBlock left, DataBlock right);
  /// The rows of blocks of one shape, one after the other. Without blocks, a block without columns.
  static DataBlock concatenate(std::span<const DataBlock> blocks);

  std::span<const ColumnType> meta() const { return meta_ ? std::span(*meta_) : std::span<const ColumnType>(); }
  size_t num_columns() const { return columns_.size(); }
  /// A block without columns has no rows.
  size_t num_rows() const { return columns_.empty() ? 0 : columns_.front().len(); }

  /// Panics if there is no such column.
  const Column& column(size_t index) const;
  std::span<const Column> columns() const { return columns_; }
  /// For changing rows in place. The columns must keep their types and end up equally long.
  std::span<Column> columns_mut() { return columns_; }
  std::vector<Column> into_columns() && { return std::move(columns_); }

  DataBlock slice(size_t offset, size_t length) const;
  DataBlock permute(const RowIndexes& rows) const;
  /// Moves the rows out and leaves empty columns of the same types.
  DataBlock take();

  /// Keeps the rows that are true and not NULL in a BOOL column of the block's length. Free if that is all of them.
  void shrink(const Column& selection) { shrink(selection.as_boolean().true_rows()); }
  void shrink(const Bitmap& selection);
  /// For callers that do not depend on the order of the rows kept. Keeping it costs nothing, so this is `shrink`.
  void shrink_unordered(const Column& selection) { shrink(selection); }

  uint64_t estimate_mem_size() const;
  std::string debug_string() const;

  /// The stream encoding; see column/column_io.h. Gives the number of bytes written.
  Result<uint64_t> generic_write(ByteSink& sink) const;
  /// Nothing at the end of the stream.
  static Result<std::optional<DataBlock>> from_reader(ByteSource& source);
  /// Replaces the rows with those of a record of the same shape. False, with nothing changed, at the end of the stream.
  Result<bool> generic_read(ByteSource& source);

 private:
  using Meta = std::shared_ptr<const std::vector<ColumnType>>;

  DataBlock(Meta meta, std::vector<Column> columns);

  Meta meta_;  // Shared by the blocks made from this one.
  std::vector<Column> columns_;
};

/// One all-NULL column per type, as long as `reference`.
std::vector<Column> null_columns(std::span<const ColumnType> types, const DataBlock& reference);
/// For each column, `count` copies of its value at `row`.
std::vector<Column> broadcast_row(std::span<const Column> columns, size_t row, size_t count);
/// For each column, a column of just this row.
inline std::vector<Column> single_row_columns(std::span<const Column> columns, size_t row) {
  return broadcast_row(columns, row, 1);
}

}  // namespace velmora
