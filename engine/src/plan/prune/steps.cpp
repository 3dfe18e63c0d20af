/*
 * Executes single pruning steps, giving bound offsets plus flags for the default and the NULL
 * partition. A comparison step evaluates its expressions, then looks the values up among the
 * table's bounds by hash, list or range rules; a combination step unites or intersects the results
 * of earlier ones. Offsets stay ascending throughout, which the set operations need. Where the
 * values do not settle the matter, the result leans towards more partitions, since one kept in
 * vain costs time but no rows.
 */
#include "plan/prune/steps.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "base/panic.h"

namespace velmora {
namespace {

using enum BTStrategy;

/// The offsets from `begin` up to but not including `end`.
PruneStepResult offsets_between(uint64_t begin, uint64_t end, bool with_default) {
  // A begin beyond the end gives an empty list rather than a wrapped-around size: 5 and 3 make 3 -
  // 3 = 0 offsets, while 2 and 5 make {2, 3, 4}.
  std::vector<uint64_t> offsets(end - std::min(begin, end));
  std::iota(offsets.begin(), offsets.end(), begin);
  return {.offsets = std::move(offsets), .with_default = with_default};
}

Value bound_value(const PartitionBoundInfo& bound, size_t column) {
  const std::optional<Value> value = checked_at(bound.bound_datum, column).value();
  check(value.has_value(), "a partition bound has no value");
  return *value;
}

/// A comparison step whose values have been computed, and none of them is NULL.
class Lookup {
 public:
  Lookup(const PartitionPruneStepOp& step, const PartitionedSchema& schema, std::vector<MatValue> values)
      : step_(step), schema_(schema), bounds_(schema.bound_info), values_(std::move(values)) {}

  Result<PruneStepResult> get_matching_hash_bounds() const {
    check(step_.strategy == BTEqual, "assertion failed: hash partitions are pruned by {}, not by BTEqual",
          json::debug_string(step_.strategy));
    const size_t modulus = schema_.indexes.size();
    // The hash needs every key column, so with one value for a two-column key all remainders stay
    // possible. Columns known to be NULL count as settled here, though they add nothing to the
    // hash.
    if (values_.size() + step_.nullkeys.size() < schema_.partattrs) return offsets_between(0, modulus, false);

    uint64_t hash = 0;
    for (size_t i = 0; i < std::min(values_.size(), step_.hashers.size()); ++i) {
      hash ^= TRY(step_.hashers[i]->hash(values_[i].as_value())) + 0x49a0f4dd15e5a8e3 + (hash << 54) + (hash >> 7);
    }
    check(modulus != 0, "attempt to calculate the remainder with a divisor of zero");
    const uint64_t remainder = hash % modulus;
    return schema_.indexes[remainder] < 0 ? PruneStepResult{} : PruneStepResult{.offsets = {remainder}};
  }

  Result<PruneStepResult> get_matching_list_bounds() const {
    if (schema_.partattrs != 1) return internal_error("List partition strategy with more than one columns");
    if (!step_.nullkeys.empty()) {
      // NULL keys belong to the NULL partition if there is one, and otherwise to the default.
      return PruneStepResult{.with_default = schema_.null_index < 0, .with_null = schema_.null_index >= 0};
    }
    if (bounds_.empty() || values_.empty()) return offsets_between(0, bounds_.size(), true);

    const auto [at, found] = search([&](size_t bound) { return compare_column(bounds_[bound], 0); });
    // With bounds 10, 20, 30, the value 20 gives `at` 1 and `above` 2, so BTLess selects {0},
    // BTEqual {1} and BTGreater {2}. The value 25 gives 2 for both, so BTEqual selects no offset,
    // only the default.
    const size_t above = at + (found ? 1 : 0);
    // Between the listed values lies the default partition.
    switch (step_.strategy) {
      case BTLess: return offsets_between(0, at, true);
      case BTLessEqual: return offsets_between(0, above, true);
      case BTEqual: return offsets_between(at, above, !found);
      case BTGreaterEqual: return offsets_between(at, bounds_.size(), true);
      case BTGreater: return offsets_between(above, bounds_.size(), true);
    }
    std::unreachable();
  }

  Result<PruneStepResult> get_matching_range_bounds() const {
    if (bounds_.empty() || !step_.nullkeys.empty()) return PruneStepResult{.with_default = true};
    const size_t end = bounds_.size() + 1;
    if (values_.empty()) return offsets_between(0, end, true);

    // A whole key that falls in a gap reaches the default through the negative index at its
    // offset; a prefix asks for the default outright.
    const bool is_prefix = values_.size() < schema_.partattrs;
    const auto through = [&](size_t first, size_t last) { return offsets_between(first, last + 1, is_prefix); };
    const auto [at, found] = search([&](size_t bound) { return partition_rbound_cmp(bounds_[bound]); });

    // Keys equal to the values lie in the ranges `first` to `last`, and smaller keys in those up to `below`. A whole
    // key that is a bound opens the range above that bound; a prefix may span several bounds.
    size_t first = at + (found ? 1 : 0);
    // With single-column bounds 10, 20, 30, the value 20 gives `at` 1, `below` 1 and `first` 2:
    // BTLess takes ranges 0 to 1, and BTEqual takes range 2 alone, since a range includes its
    // lower bound.
    size_t last = first;
    size_t below = at;
    if (found && is_prefix) {
      // Bound 0 already has the prefix, so greater keys lie above it and range 0 is out.
      if (step_.strategy == BTGreater && at == 0) return through(1, end - 1);
      below = first = TRY(first_equal_bound(at));
      // For bounds (1, 1), (1, 5), (2, 0) and the prefix 1, ranges 0 to 2 can hold matches: (1, 0)
      // lies in range 0 and (1, 9) in range 2.
      last = TRY(last_equal_bound(at)) + 1;
      if (step_.strategy == BTEqual && starts_at_minimum(bounds_[first])) ++first;
    }
    switch (step_.strategy) {
      case BTLess: return through(0, below);
      case BTLessEqual: return through(0, last);
      case BTEqual: return through(first, last);
      case BTGreaterEqual: return through(first, end - 1);
      case BTGreater: return through(last, end - 1);
    }
    std::unreachable();
  }

 private:
  struct Position {
    size_t at;  // of a bound that equals the values, or else of the first that is greater
    bool found;
  };

  template <class Compare>
  Position search(Compare compare_bound) const {
    // Among 10, 20, 30, 40, looking for 25 tries 30, then 20, and returns 2, not found. Several
    // bounds can tie with a prefix, and the one found need not be the first of them.
    size_t low = 0;
    for (size_t high = bounds_.size(); low < high;) {
      const size_t middle = std::midpoint(low, high);
      const std::weak_ordering order = unwrap(compare_bound(middle));
      if (order == 0) return {middle, true};
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return {low, false};
  }

  Result<size_t> first_equal_bound(size_t at) const {
    while (at > 0 && TRY(partition_rbound_cmp(bounds_[at - 1])) == 0) --at;
    return at;
  }

  Result<size_t> last_equal_bound(size_t at) const {
    while (at + 1 < bounds_.size() && TRY(partition_rbound_cmp(bounds_[at + 1])) == 0) ++at;
    return at;
  }

  /// Whether no key with the looked-up prefix sorts before this bound, which has that prefix.
  bool starts_at_minimum(const PartitionBoundInfo& bound) const {
    return checked_at(bound.bound_kind, values_.size()) == PartitionRangeDatumKind::MINVALUE;
  }

  // Orders the bound relative to the values, not the reverse. Only as many columns as there are
  // values are compared, so a prefix ties with bounds that differ later: the bound (1, MAXVALUE)
  // ties with the prefix 1 but is greater than (1, 7).
  Result<std::weak_ordering> partition_rbound_cmp(const PartitionBoundInfo& bound) const {
    for (size_t column = 0; column < values_.size(); ++column) {
      const PartitionRangeDatumKind kind = checked_at(bound.bound_kind, column);
      if (kind == PartitionRangeDatumKind::MINVALUE) return std::weak_ordering::less;
      if (kind == PartitionRangeDatumKind::MAXVALUE) return std::weak_ordering::greater;
      if (const std::weak_ordering order = TRY(compare_column(bound, column)); order != 0) return order;
    }
    return std::weak_ordering::equivalent;
  }

  Result<std::weak_ordering> compare_column(const PartitionBoundInfo& bound, size_t column) const {
    return checked_at(step_.comparators, column)->cmp(bound_value(bound, column), values_[column].as_value());
  }

  const PartitionPruneStepOp& step_;
  const PartitionedSchema& schema_;
  std::span<const PartitionBoundInfo> bounds_;
  std::vector<MatValue> values_;
};

/// Nothing if one of the values is NULL.
Result<std::optional<std::vector<MatValue>>> lookup_values(const PartitionPruneStepOp& step,
                                                           const PartitionedSchema& schema,
                                                           const ScalarExecState& state) {
  std::vector<MatValue> values;
  size_t used = 0;
  // `used` counts the expressions consumed, including those that evaluate to NULL; key columns
  // that must be NULL take none. If column 1 of three must be NULL, two expressions serve columns
  // 0 and 2, or for a range table column 0 alone.
  for (uint64_t column = 0; column < schema.partattrs && used < step.exprs.size(); ++column) {
    if (std::ranges::find(step.nullkeys, column) != step.nullkeys.end()) continue;
    if (schema.strategy == PartitionStrategy::Range && column > used) break;  // only a prefix without gaps narrows
    if (auto value = TRY(step.exprs[used++]->eval(state))) values.push_back(*std::move(value));
  }
  if (values.size() < used) return std::nullopt;
  return values;
}

}  // namespace

Result<PruneStepResult> run_step(const PartitionPruneStepOp& step, const PartitionedSchema& schema,
                                 const ScalarExecState& state) {
  auto values = TRY(lookup_values(step, schema, state));
  // A comparison with NULL is true for no row, so nothing is kept, neither the default nor the
  // NULL partition.
  if (!values) return PruneStepResult{};
  const Lookup lookup(step, schema, *std::move(values));
  switch (schema.strategy) {
    case PartitionStrategy::Hash: return lookup.get_matching_hash_bounds();
    case PartitionStrategy::List: return lookup.get_matching_list_bounds();
    case PartitionStrategy::Range: return lookup.get_matching_range_bounds();
  }
  std::unreachable();
}

PruneStepResult run_step(const PartitionPruneStepCombine& step, const PartitionedSchema& schema,
                         std::span<const PruneStepResult> earlier) {
  if (step.source_stepids.empty()) {
    PruneStepResult everything = offsets_between(0, schema.indexes.size(), true);
    everything.with_null = true;
    return everything;
  }
  PruneStepResult result = checked_at(earlier, step.source_stepids.front());
  for (const uint64_t position : std::span(step.source_stepids).subspan(1)) {
    // An empty intersection cannot grow again. Skipping the remaining sources leaves the flags as
    // they are, which can only keep more.
    if (!step.is_union && result.offsets.empty()) break;
    const PruneStepResult& source = checked_at(earlier, position);
    std::vector<uint64_t> offsets;
    if (step.is_union) {
      std::ranges::set_union(result.offsets, source.offsets, std::back_inserter(offsets));
      result = {std::move(offsets), result.with_default || source.with_default, result.with_null || source.with_null};
    } else {
      std::ranges::set_intersection(result.offsets, source.offsets, std::back_inserter(offsets));
      result = {std::move(offsets), result.with_default && source.with_default, result.with_null && source.with_null};
    }
  }
  return result;
}

}  // namespace velmora
