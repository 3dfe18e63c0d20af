// Rows on their way out of a join, and the steps that both joins take with them:
//
//   JoinedRows rows(outer, inner);
//   TRY(rows.filter(other_clauses, params));
//   return std::move(rows).project(target_list, params);
#pragma once

#include <optional>

#include "plan/frame/filter_project.h"

namespace velmora {

/// The block with all its columns present.
SparseDataBlock as_sparse(DataBlock block);

class JoinedRows {
 public:
  /// Row i of `outer` beside row i of `inner`. The rows of a semi or anti join have no inner side; every column
  /// reference then reads the outer one.
  explicit JoinedRows(SparseDataBlock outer, std::optional<SparseDataBlock> inner = {});
  explicit JoinedRows(DataBlock outer) : JoinedRows(as_sparse(std::move(outer))) {}
  JoinedRows(DataBlock outer, DataBlock inner) : JoinedRows(as_sparse(std::move(outer)), as_sparse(std::move(inner))) {}

  /// The unmatched rows of a left join: `outer` beside NULLs of these types.
  static JoinedRows null_extended(SparseDataBlock outer, std::span<const ColumnType> inner_types);

  size_t size() const { return outer_.tuples; }

  /// The rows for which the condition is true and not NULL.
  Result<Bitmap> select(const ScalarNode& condition, ScalarParams params) const;
  void shrink(const Bitmap& selection);
  /// Both of the above, if there are quals.
  Status filter(const Quals& quals, ScalarParams params);

  /// Without a target list, the outer columns and then the inner ones, which must all be present.
  Result<DataBlock> project(const TargetList& targets, ScalarParams params) &&;

 private:
  InputSlot slot() const;

  SparseDataBlock outer_;
  std::optional<SparseDataBlock> inner_;
};

}  // namespace velmora
