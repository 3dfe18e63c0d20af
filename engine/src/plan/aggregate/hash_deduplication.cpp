/*
 * Evaluates each block's keys, lets the key table number them, and stores just the rows whose keys
 * are new.
 */
#include "plan/aggregate/hash_deduplication.h"

namespace velmora {
namespace {

constexpr Logger logger{"engine::plan::aggregate::hash_deduplication"};

}  // namespace

Deduplication::Deduplication(KeyColumns keys, size_t strict_nans, uint64_t size_hint)
    : keys_(std::move(keys)),
      table_(keys_.equalities(strict_nans), std::min<uint64_t>(size_hint, UINT32_MAX) + 1, logger) {}

Status Deduplication::put(const DataBlock& block) {
  DataBlock keys = TRY(keys_.evaluate(block));
  const std::span<const uint32_t> new_rows = table_.add_groupkeys(keys.columns(), block.num_rows()).new_rows;
  if (new_rows.empty()) return {};
  // If every row is new, the key block is moved in whole instead of being copied row by row.
  values_.push_back(new_rows.size() == keys.num_rows() ? std::move(keys) : keys.permute(new_rows));
  return {};
}

}  // namespace velmora
