/*
 * Computes the key columns of a block and pairs each with its collation. Both equalities and hash
 * draw on the same collation list, so comparing and hashing follow the same rules.
 */
#include "plan/aggregate/keys/key_columns.h"

#include "column/column_hash.h"
#include "plan/frame/filter_project.h"
#include "typ/collation.h"

namespace velmora {

KeyColumns::KeyColumns(ExprList expressions, const CollationNames& collations)
    : expressions_(std::move(expressions)), collations_(expressions_.size()) {
  // Names beyond the last expression are ignored, and expressions beyond the last name keep a null
  // collation.
  for (size_t i = 0; i < std::min(collations_.size(), collations.size()); ++i) {
    if (collations[i]) collations_[i] = Collation::get_collation(*collations[i]);
  }
}

std::vector<KeyEquality> KeyColumns::equalities(size_t strict_nans) const {
  std::vector<KeyEquality> equalities;
  equalities.reserve(collations_.size());
  // The size before the push is the index of the column: with strict_nans at 1, only the first
  // gets true.
  for (const Collation* collation : collations_) equalities.push_back({collation, equalities.size() < strict_nans});
  return equalities;
}

Result<DataBlock> KeyColumns::evaluate(const DataBlock& block) const {
  return evaluate_targets(expressions_, ScalarExecState(SlotColumns{block}));
}

Result<MutableBuffer<uint64_t>> KeyColumns::hash(const DataBlock& block, uint64_t seed) const {
  const DataBlock keys = TRY(evaluate(block));
  MutableBuffer<uint64_t> hashes = initial_hashes(block.num_rows(), seed);
  // Each column is mixed into the hashes left by the one before; without key columns all rows keep
  // the initial hash.
  for (size_t i = 0; i < collations_.size(); ++i) hash_column(keys.column(i), collations_[i], hashes.span());
  return hashes;
}

}  // namespace velmora
