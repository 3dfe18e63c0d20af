// The order of the key values of one index column. The plan names one comparator per column: for integers, floats, text
// under a collation, decimals, or dates and times.
#pragma once

#include "json/registry.h"
#include "typ/value.h"

namespace velmora {

class ScanKeyComparator : public json::Tagged {
 public:
  static json::Registry<ScanKeyComparator>& registry();

  /// Negative, zero or positive as `a` sorts before, with or after `b`. Fails for values of another kind than the
  /// comparator's. A float NaN on either side gives a positive result.
  virtual Result<int> cmp(const Value& a, const Value& b) const = 0;
};

}  // namespace velmora
