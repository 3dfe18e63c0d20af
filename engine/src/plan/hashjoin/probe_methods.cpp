/*
 * Joins keyed outer rows with one hash table and sends the projected result to the context.
 * Batches of key-equal pairs pass the join clauses first. Inner and left joins send the surviving
 * pairs at once, while semi and anti joins only flag their outer rows. After the last batch, the
 * flags select the outer rows that are output without a partner.
 */
#include "plan/hashjoin/probe_methods.h"

#include "runtime/runtime.h"

namespace velmora {

HJProbeMethods::HJProbeMethods(const HashJoinState& join, const JoinSide& outer, const JoinSide& inner,
                               const PlanExecuteContext& ctx)
    : join_(join),
      collations_(key_collations(join, join.probeclauses)),
      outer_(outer),
      inner_(inner),
      ctx_(ctx),
      params_(scalar_params(ctx.params)) {}

Async<Status> HJProbeMethods::probe(const ConcurrentHashTable& table, KeyedRows rows) {
  using enum HashTableProber::Matches;
  const JoinType type = join_.jointype;
  if (type > ANTI_JOIN) panic_unreachable();
  const DataBlock& outer = rows.record.block;
  const DataBlock& inner = table.rows();
  // Stopping at the first key match is allowed only without join clauses, since that pair could
  // fail them while a later one passes.
  HashTableProber prober(table, rows, {outer_.images(outer), inner_.images(inner)},
                         is_semi_or_anti(type) && !join_.join_clauses ? FirstOfEachRow : All);
  MutableBuffer<uint8_t> matched(type == INNER_JOIN ? 0 : rows.record.rows(), 0);

  while (!prober.finished()) {
    CO_TRY(session().check_canceled());
    co_await YieldIfBusy{};
    prober.next(pairs_);
    if (join_.join_clauses && pairs_.size() != 0) {
      const JoinedRows candidates = gather_pairs(outer, inner, JoinSide::Use::JoinClauses);
      pairs_.shrink(CO_TRY(candidates.select(**join_.join_clauses, params_)));
    }
    if (pairs_.size() == 0) continue;
    if (type != INNER_JOIN) {
      for (uint8_t* flags = matched.data(); const uint32_t row : pairs_.outer) flags[row] = 1;
    }
    if (is_semi_or_anti(type)) {
      // A batch may end in the middle of a row's chain. If row 7 matched and the cursor still
      // stands on it, its other pairs are skipped; if the last surviving pair is of row 5, the
      // cursor on row 7 stays.
      prober.skip_rest_of(pairs_.outer.span().back());
    } else {
      CO_TRY(co_await sink(gather_pairs(outer, inner, JoinSide::Use::Output)));
    }
  }
  if (type == INNER_JOIN) co_return {};
  // Left and anti joins want the rows still flagged 0, a semi join those flagged 1.
  const uint8_t wanted = keeps_unmatched(type) ? 0 : 1;
  co_return co_await emit_outer(
      outer, Bitmap::from_predicate(matched.size(), [&](size_t row) { return matched[row] == wanted; }));
}

// `probe` already treats keyless rows as unmatched, so giving the same rows to both would send
// them twice.
Async<Status> HJProbeMethods::emit_keyless(const KeyedRows& rows) const {
  if (!rows.has_key || !keeps_unmatched(join_.jointype)) co_return {};
  co_return co_await emit_outer(rows.record.block, ~*rows.has_key);
}

JoinedRows HJProbeMethods::gather_pairs(const DataBlock& outer, const DataBlock& inner, JoinSide::Use use) const {
  return JoinedRows(outer_.gather(outer, pairs_.outer.span(), use), inner_.gather(inner, pairs_.inner.span(), use));
}

Async<Status> HJProbeMethods::emit_outer(const DataBlock& outer, Bitmap selection) const {
  if (selection.set_bits() == 0) co_return {};
  SparseDataBlock rows = outer_.gather(outer, selection.set_indexes().span(), JoinSide::Use::Output);
  if (is_semi_or_anti(join_.jointype)) co_return co_await sink(JoinedRows(std::move(rows)));
  co_return co_await sink(JoinedRows::null_extended(std::move(rows), join_.innerattrs));
}

Result<std::optional<DataBlock>> HJProbeMethods::collect(JoinedRows rows) const {
  // Runs after NULL extension, so these clauses can drop an unmatched row of a left join but do
  // not affect what counts as a match.
  TRY(rows.filter(join_.other_clauses, params_));
  if (rows.size() == 0) return std::nullopt;
  return std::move(rows).project(join_.target_list, params_);
}

Async<Status> HJProbeMethods::sink(JoinedRows rows) const {
  std::optional<DataBlock> block = CO_TRY(collect(std::move(rows)));
  if (!block) co_return {};
  co_return co_await ctx_.send(*std::move(block));
}

}  // namespace velmora
