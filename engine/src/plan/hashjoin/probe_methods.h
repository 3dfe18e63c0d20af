// What one prober does with outer rows: key them, match them against a table as the join type says, and send the
// result.
#pragma once

#include "plan/hashjoin/table_prober.h"
#include "plan/join/joined_rows.h"
#include "task/context.h"

namespace velmora {

class HJProbeMethods {
 public:
  /// Borrows all its arguments.
  HJProbeMethods(const HashJoinState& join, const JoinSide& outer, const JoinSide& inner,
                 const PlanExecuteContext& ctx);

  const Session& session() const { return *ctx_.session; }

  Result<KeyedRows> key(const DataBlock& block) const { return outer_.make_record(block, collations_, params_); }

  /// Sends all that comes of these rows. The table must hold every inner row that could match them.
  Async<Status> probe(const ConcurrentHashTable& table, KeyedRows rows);

  /// Sends what comes of the rows that have no key, and so belong to no bucket.
  Async<Status> emit_keyless(const KeyedRows& rows) const;

 private:
  /// The current pairs, with the columns that `use` needs.
  JoinedRows gather_pairs(const DataBlock& outer, const DataBlock& inner, JoinSide::Use use) const;
  /// Outer rows that are output by themselves, or beside NULLs in a left join.
  Async<Status> emit_outer(const DataBlock& outer, Bitmap selection) const;
  /// Applies "other_clauses" and "target_list". Nothing if no row is left.
  Result<std::optional<DataBlock>> collect(JoinedRows rows) const;
  Async<Status> sink(JoinedRows rows) const;

  const HashJoinState& join_;
  const std::vector<const Collation*> collations_;  // one for each probe clause
  const JoinSide& outer_;
  const JoinSide& inner_;
  const PlanExecuteContext& ctx_;
  ScalarParams params_;
  RowPairs pairs_;
};

}  // namespace velmora
