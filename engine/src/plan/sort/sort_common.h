// The in-memory sort.
#pragma once

#include <span>
#include <vector>

#include "plan/sort/sort_order.h"

namespace velmora {

/// The first `limit` rows of the blocks, none of which is empty, in sort order. Rows with equal keys come in any order.
std::vector<RowRef> sort_common(const SortOrder& order, std::span<const SortedBlock> blocks, uint64_t limit);

}  // namespace velmora
