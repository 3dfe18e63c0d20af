// What a hash join keeps of the rows of one input. A record holds only the columns that the join's expressions read,
// followed by the image of the key unless its hash decides.
#pragma once

#include <vector>

#include "plan/buckets/bucket.h"
#include "plan/hashjoin/join_key.h"
#include "scalar/variable.h"

namespace velmora {

struct KeyedRows {
  BucketRecord record;
  Validity has_key;
};

class JoinSide {
 public:
  /// The two occasions for gathering rows, each of which needs only some of the columns.
  enum class Use : uint8_t { JoinClauses, Output };

  /// `side` is OuterVar or InnerVar. The description and the key must outlive this object.
  JoinSide(const HashJoinState& join, const JoinKey& key, VarKind side);

  /// The column types of records.
  const std::vector<ColumnType>& meta() const { return meta_; }

  /// Copies no values. `collations` are those of this side's key parts.
  Result<KeyedRows> make_record(const DataBlock& block, std::span<const Collation* const> collations,
                                ScalarParams params) const;

  /// The key images in the block of a record. Null if the hash decides.
  const BinaryArray* images(const DataBlock& stored) const;

  /// These rows of a record's block, with each column back at the position that it has in the input.
  SparseDataBlock gather(const DataBlock& stored, std::span<const uint32_t> rows, Use use) const;

 private:
  struct StoredColumn {
    size_t position;
    bool for_join_clauses;
    bool for_output;
  };

  const JoinKey& key_;
  const ExprList& clauses_;
  bool is_outer_;
  const std::vector<ColumnType>& declared_;
  size_t input_columns_;
  bool outputs_whole_rows_;
  std::vector<StoredColumn> columns_;
  std::vector<ColumnType> meta_;
};

}  // namespace velmora
