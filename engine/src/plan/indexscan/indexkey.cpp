#include "plan/indexscan/indexkey.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "base/scope.h"
#include "plan/indexscan/utils.h"
#include "plan/widen.h"
#include "scalar/constant.h"
#include "typ/decimal/decimal.h"

namespace velmora {
namespace {

using enum BTStrategy;
using enum Conversion;
using enum RangeSide;

bool is_nan(const Value& value) {
  if (value.type() == ColumnType::DECIMAL) return Decimal::from_value(value).is_nan();
  return std::isnan(widen_float(value).value_or(0));
}

struct Bound {
  /// Among bounds with the same value, a tighter one admits fewer of the entries that begin with it.
  int tightness() const {
    if (row_comparison) return inclusive ? 1 : 2;
    return inclusive ? 0 : 3;
  }

  Value value;
  bool inclusive;
  const IndexScanKey* row_comparison;  // if set, its further members decide among the entries that equal `value`
};

/// What the keys on one column ask of it.
struct ColumnConditions {
  std::optional<Bound>& bound(RangeSide side) { return side == Start ? lower : upper; }

  std::optional<Bound> lower;
  std::optional<Bound> upper;
  bool has_bound_key = false;  // even one that every value satisfies, since NULL does not
  std::optional<std::span<KeyValue>> equality_list;
};

/// One evaluation of the keys, column by column.
class RangeWalk {
 public:
  RangeWalk(const ScanKeys& keys, const KeyArguments& arguments, Scope& scope, ScanRanges& ranges)
      : keys_(keys), arguments_(arguments), scope_(scope), ranges_(ranges) {}

  Status run() {
    std::span<const IndexScanKey> rest = keys_.scankeys;
    const auto is_on_column = [&] { return !rest.empty() && checked_at(rest.front().attnos, 0) == attno_; };
    for (; is_on_column(); ++attno_) {
      ColumnConditions column;
      for (; is_on_column(); rest = rest.subspan(1)) {
        const IndexScanKey& key = rest.front();
        if (key.strategy == BTEqual) {
          TRY(add_equality_key(key, column));
        } else if (!TRY(add_bound_key(key, column))) {
          ranges_.clear();
          return {};
        }
      }
      if (!column.equality_list) return close_with_bounds(column);
      TRY(close_with_equality_list(column));
    }
    return {};
  }

 private:
  /// False if no entry can satisfy the key.
  Result<bool> add_bound_key(const IndexScanKey& key, ColumnConditions& column) const {
    const KeyValue given = TRY(arguments_(*checked_at(key.arguments, 0)));
    if (!given) return false;
    column.has_bound_key = true;
    const RangeSide side = key.strategy == BTLess || key.strategy == BTLessEqual ? End : Start;
    const auto [outcome, value] = try_convert_value(*given, checked_at(key.typs, 0));
    if (outcome == AboveRange) return side == End;
    if (outcome == BelowRange) return side == Start;
    Constant::check_fits(value, key.typs[0]);

    Bound bound{value, key.strategy == BTLessEqual || key.strategy == BTGreaterEqual,
                key.attnos.size() > 1 ? &key : nullptr};
    // No entry equals a value that had to be rounded, so neither strictness nor further members matter.
    if (outcome != Exact) bound = {value, (outcome == RoundedDown) == (side == End), nullptr};

    std::optional<Bound>& present = column.bound(side);
    if (present) {
      const int order = TRY(compare_inwards(side, bound.value, present->value));
      if (order < 0 || (order == 0 && bound.tightness() <= present->tightness())) return true;
    }
    present = bound;
    return true;
  }

  Status add_equality_key(const IndexScanKey& key, ColumnConditions& column) const {
    if (key.attnos.size() > 1) {
      return internal_error("index scankey not support BTEqual strategy of multi columns {}",
                            json::debug_string(keys_.scankeys));
    }
    const std::span<KeyValue> values = TRY(equality_values(key));
    if (!column.equality_list) {
      column.equality_list = values;
      return {};
    }
    const auto is_listed = [&](const KeyValue& entry) -> Result<bool> {
      for (const KeyValue& value : values) {
        if (entry && value ? TRY(compare(*entry, *value)) == 0 : !entry && !value) return true;
      }
      return false;
    };
    return keep_if(*column.equality_list, is_listed);
  }

  /// The arguments that an entry can equal. A NULL among them is the only one.
  Result<std::span<KeyValue>> equality_values(const IndexScanKey& key) const {
    checked_at(key.arguments, 0);
    const std::span<KeyValue> values = scope_.allocate_array<KeyValue>(key.arguments.size());
    size_t count = 0;
    for (const Expr& argument : key.arguments) {
      const KeyValue given = TRY(arguments_(*argument));
      if (!given) {
        if (key.arguments.size() == 1 && argument->as<Constant>()) std::construct_at(&values[count++]);
        continue;
      }
      const auto [outcome, value] = try_convert_value(*given, checked_at(key.typs, 0));
      // No entry of an index is NaN.
      if (outcome != Exact || is_nan(value)) continue;
      Constant::check_fits(value, key.typs[0]);
      std::construct_at(&values[count++], value);
    }
    return values.first(count);
  }

  Status close_with_equality_list(ColumnConditions& column) const {
    std::span<KeyValue> entries = *column.equality_list;
    if (column.has_bound_key) {
      TRY(keep_if(entries, [&](const KeyValue& entry) -> Result<bool> {
        return entry && TRY(admits(Start, column.lower, *entry)) && TRY(admits(End, column.upper, *entry));
      }));
    }
    if (entries.size() > 1) {
      const auto order = [&](const KeyValue& a, const KeyValue& b) { return unwrap(compare(*a, *b)); };
      std::ranges::sort(entries, [&](const KeyValue& a, const KeyValue& b) { return order(a, b) < 0; });
      const auto repeats =
          std::ranges::unique(entries, [&](const KeyValue& a, const KeyValue& b) { return order(a, b) == 0; });
      entries = entries.first(entries.size() - repeats.size());
    }
    ranges_.add_equal_column(entries);
    return {};
  }

  Status close_with_bounds(const ColumnConditions& column) const {
    if (ranges_.empty()) return {};
    if (column.upper) TRY(apply_bound(End, *column.upper));
    if (column.lower) return apply_bound(Start, *column.lower);
    // The NULL entries come first, and satisfy no comparison.
    ranges_.extend_key(Start, std::nullopt);
    ranges_.set_inclusive(Start, false);
    return {};
  }

  Status apply_bound(RangeSide side, const Bound& bound) const {
    ranges_.extend_key(side, bound.value);
    ranges_.set_inclusive(side, bound.inclusive);
    const IndexScanKey* key = bound.row_comparison;
    for (size_t member = 1; key != nullptr && member < key->attnos.size(); ++member) {
      if (key->attnos[member] != attno_ + member) {
        // The members that the index cannot look up may still admit entries that equal the key so far.
        ranges_.set_inclusive(side, true);
        break;
      }
      const KeyValue value = TRY(arguments_(*checked_at(key->arguments, member)));
      if (!value) break;
      Constant::check_fits(*value, checked_at(key->typs, member));
      ranges_.extend_key(side, value);
    }
    return {};
  }

  /// Whether any entry with this value in the current column can lie within the bound.
  Result<bool> admits(RangeSide side, const std::optional<Bound>& bound, const Value& value) const {
    if (!bound) return true;
    const int order = TRY(side == Start ? compare(bound->value, value) : compare(value, bound->value));
    return order < 0 || (order == 0 && (bound->inclusive || bound->row_comparison));
  }

  /// Positive if, seen from that side, `a` lies further into the range than `b`.
  Result<int> compare_inwards(RangeSide side, const Value& a, const Value& b) const {
    const int order = TRY(compare(a, b));
    return side == Start ? order : -order;
  }

  Result<int> compare(const Value& a, const Value& b) const {
    return checked_at(keys_.comparators, attno_ - 1)->cmp(a, b);
  }

  template <class Predicate>
  static Status keep_if(std::span<KeyValue>& entries, Predicate is_kept) {
    size_t count = 0;
    for (const KeyValue& entry : entries) {
      if (TRY(is_kept(entry))) entries[count++] = entry;
    }
    entries = entries.first(count);
    return {};
  }

  const ScanKeys& keys_;
  const KeyArguments& arguments_;
  Scope& scope_;
  ScanRanges& ranges_;
  uint64_t attno_ = 1;  // the current column
};

}  // namespace

Result<KeyValue> eval_argument(const ScalarNode& argument, const ScalarExecState& state, Scope& scope) {
  const std::optional<MatValue> owned = TRY(argument.eval(state));
  const KeyValue value = as_value(owned);
  const auto* bytes = value ? std::get_if<std::string_view>(&value->payload()) : nullptr;
  return bytes ? Value(value->type(), scope.copy(*bytes)) : value;
}

Status ScanKeys::eval_scan_ranges(const KeyArguments& arguments, Scope& scope, ScanRanges& ranges) const {
  return RangeWalk(*this, arguments, scope, ranges).run();
}

}  // namespace velmora
