// How the values of one partition key column are ordered and hashed. The compute node chooses, since it placed the
// rows.
#pragma once

#include <compare>
#include <cstdint>

#include "json/registry.h"
#include "typ/value.h"

namespace velmora {

/// There are comparators for integers, floats and text. The first two panic on a value of another kind.
class PartitionKeyComparator : public json::Tagged {
 public:
  static json::Registry<PartitionKeyComparator>& registry();

  virtual Result<std::weak_ordering> cmp(const Value& left, const Value& right) const = 0;
};

/// There is one hasher, for integers. It agrees with PostgreSQL's hash partitioning.
class PartitionKeyHasher : public json::Tagged {
 public:
  static json::Registry<PartitionKeyHasher>& registry();

  virtual Result<uint64_t> hash(const Value& value) const = 0;
};

}  // namespace velmora
