// Scan keys: comparisons of an index's leading columns with expressions, and the key ranges that follow from them.
//
// The ranges hold every entry that satisfies the keys. They hold others too where a key cannot narrow them: one that
// follows a gap or a column without an equality, and the later members of some row comparisons. The scan's "quals" must
// check those again.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "plan/bt_strategy.h"
#include "plan/indexscan/comparator.h"
#include "plan/indexscan/scan_ranges.h"
#include "scalar/scalar.h"

namespace velmora {

/// With several columns, a row comparison, which has one argument for each. BTEqual takes one column and any number of
/// arguments; a NULL `Constant` as the only one asks for the NULL entries.
struct IndexScanKey {
  static constexpr std::string_view type_name = "IndexScanKey";
  static constexpr auto fields() {
    return std::tuple{field("attnos", &IndexScanKey::attnos), field("typs", &IndexScanKey::typs),
                      field("strategy", &IndexScanKey::strategy), field("arguments", &IndexScanKey::arguments)};
  }

  std::vector<uint64_t> attnos;  // index columns, counted from 1
  std::vector<ColumnType> typs;
  BTStrategy strategy = BTStrategy::BTEqual;
  ExprList arguments;
};

/// Gives the value of an argument. Its bytes must last until the ranges have been read.
using KeyArguments = std::function<Result<KeyValue>(const ScalarNode& argument)>;

/// An argument's value in row mode, with its bytes in `scope`.
Result<KeyValue> eval_argument(const ScalarNode& argument, const ScalarExecState& state, Scope& scope);

struct ScanKeys {
  static constexpr std::string_view type_name = "ScanKeys";
  static constexpr auto fields() {
    return std::tuple{field("scankeys", &ScanKeys::scankeys), field("comparators", &ScanKeys::comparators)};
  }

  /// Narrows `ranges`, which must be the whole index, and then borrow from `scope`. Asks only for the arguments that
  /// it needs, each once.
  Status eval_scan_ranges(const KeyArguments& arguments, Scope& scope, ScanRanges& ranges) const;

  std::vector<IndexScanKey> scankeys;                                 // sorted by their first column
  std::vector<std::shared_ptr<const ScanKeyComparator>> comparators;  // one per index column
};

}  // namespace velmora
