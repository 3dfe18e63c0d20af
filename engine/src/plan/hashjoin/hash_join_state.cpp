/*
 * Refuses a hash join whose two key lists are empty, unequal in length or of different types at
 * some position.
 */
#include "plan/hashjoin/hash_join_state.h"

namespace velmora {

Status HashJoinState::after_read() const {
  if (hashclauses.empty()) return internal_error("a hash join needs at least one key");
  if (hashclauses.size() != probeclauses.size()) {
    return internal_error("a HashJoin has {} hash clauses but {} probe clauses", hashclauses.size(),
                          probeclauses.size());
  }
  // The lengths are known to be equal here, so one index serves both lists. The messages count
  // clauses from 1.
  for (size_t at = 0; at < hashclauses.size(); ++at) {
    const ColumnType inner = hashclauses[at]->typ();
    const ColumnType outer = probeclauses[at]->typ();
    if (inner != outer) {
      return internal_error("hash clause {} gives {} but probe clause {} gives {}: keys of two types never match",
                            at + 1, inner, at + 1, outer);
    }
  }
  return {};
}

}  // namespace velmora
