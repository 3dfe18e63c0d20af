// The join type codes that the plans of both joins carry.
#pragma once

#include <cstdint>

namespace velmora {

/// A plan may hold any number, not only the four below.
using JoinType = uint64_t;

inline constexpr JoinType INNER_JOIN = 0;
inline constexpr JoinType LEFT_JOIN = 1;
inline constexpr JoinType SEMI_JOIN = 2;
inline constexpr JoinType ANTI_JOIN = 3;

/// Whether the result has the outer columns only.
constexpr bool is_semi_or_anti(JoinType type) { return type == SEMI_JOIN || type == ANTI_JOIN; }

/// Whether outer rows without a match are part of the result.
constexpr bool keeps_unmatched(JoinType type) { return type == LEFT_JOIN || type == ANTI_JOIN; }

}  // namespace velmora
