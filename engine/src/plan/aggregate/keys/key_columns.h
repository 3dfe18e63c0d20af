// The expressions that make up the key of a row, each with its collation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "column/datablock.h"
#include "plan/aggregate/keys/key_coder.h"
#include "scalar/scalar.h"

namespace velmora {

/// By position. An entry that is null, unknown or missing means no collation.
using CollationNames = std::vector<std::optional<std::string>>;

class KeyColumns {
 public:
  KeyColumns(ExprList expressions, const CollationNames& collations);

  /// In the first `strict_nans` columns, a float NaN equals nothing.
  std::vector<KeyEquality> equalities(size_t strict_nans = 0) const;

  /// One column per expression. They see no parameters.
  Result<DataBlock> evaluate(const DataBlock& block) const;

  /// One hash per row of the block, the same for equal keys.
  Result<MutableBuffer<uint64_t>> hash(const DataBlock& block, uint64_t seed) const;

 private:
  ExprList expressions_;
  std::vector<const Collation*> collations_;
};

}  // namespace velmora
