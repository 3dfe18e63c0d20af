/*
 * Orders and hashes partition key values for pruning. The comparators widen numbers or apply a
 * collation and give a weak ordering, by which the pruning steps find a place among the bounds;
 * the hasher turns an integer into 64 bits, from which the remainder of a hash partition is taken.
 * The two registries at the end list the available kinds. Numbers of an unexpected type panic,
 * whereas text problems come back as errors.
 */
#include "plan/prune/partition_key.h"

#include <bit>

#include "base/panic.h"
#include "plan/widen.h"
#include "typ/collation.h"

namespace velmora {
namespace {

using enum ColumnType;

int64_t as_integer(const Value& value) {
  if (const std::optional<int64_t> number = widen_integer(value)) return *number;
  panic_unreachable();
}

double as_float(const Value& value) {
  if (const std::optional<double> number = widen_float(value)) return *number;
  panic_unreachable();
}

struct IntegerPartitionKeyComparator final : json::WithFields<IntegerPartitionKeyComparator, PartitionKeyComparator> {
  static constexpr std::string_view type_name = "IntegerPartitionKeyComparator";
  static constexpr auto fields() { return std::tuple{}; }

  Result<std::weak_ordering> cmp(const Value& left, const Value& right) const override {
    // Both sides are widened to 64 bits first, so a bound and a value of different integer widths
    // still compare.
    return as_integer(left) <=> as_integer(right);
  }
};

struct FloatPartitionKeyComparator final : json::WithFields<FloatPartitionKeyComparator, PartitionKeyComparator> {
  static constexpr std::string_view type_name = "FloatPartitionKeyComparator";
  static constexpr auto fields() { return std::tuple{}; }

  // NaN ties with everything. No comparison with it is true, so whichever partitions are kept, no row is lost.
  Result<std::weak_ordering> cmp(const Value& left, const Value& right) const override {
    const std::partial_ordering order = as_float(left) <=> as_float(right);
    if (order < 0) return std::weak_ordering::less;
    return order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
  }
};

class TextPartitionkeyComparator final : public json::WithFields<TextPartitionkeyComparator, PartitionKeyComparator> {
 public:
  static constexpr std::string_view type_name = "TextPartitionkeyComparator";
  static constexpr auto fields() { return std::tuple{field("collation", &TextPartitionkeyComparator::name_)}; }

  Status after_read() {
    // A null result is not reported here. It stays until a comparison returns the error, so a plan
    // that never compares with it still loads.
    collation_ = Collation::get_collation(name_);
    return {};
  }

  Result<std::weak_ordering> cmp(const Value& left, const Value& right) const override {
    if (collation_ == nullptr) return internal_error("Invalid collation {}", name_);
    if (left.type() != BINARY || right.type() != BINARY) {
      return internal_error("TextComparator arguments' type should be slice, but got type {} and {}",
                            left.debug_string(), right.debug_string());
    }
    return collation_->compare(left.unwrap_binary(), right.unwrap_binary()) <=> 0;
  }

 private:
  std::string name_;
  const Collation* collation_ = nullptr;
};

struct IntegerPartitionKeyHasher final : json::WithFields<IntegerPartitionKeyHasher, PartitionKeyHasher> {
  static constexpr std::string_view type_name = "IntegerPartitionKeyHasher";
  static constexpr auto fields() { return std::tuple{}; }

  Result<uint64_t> hash(const Value& value) const override {
    // Folded so that a number hashes alike at every width.
    const int64_t number = as_integer(value);
    const auto high = static_cast<uint32_t>(number >> 32);
    // The high half of a number that fits 32 bits is all zeros or, if negative, all ones, and
    // cancels out either way: -1 gives 0xffffffff, just as a 32-bit -1 would. Larger numbers keep
    // a trace of it: 4294967301 has the halves 1 and 5 and gives 4.
    const uint32_t key = static_cast<uint32_t>(number) ^ (number < 0 ? ~high : high);

    // The final mix of Jenkins' lookup3, from the state that the hash-partition seed leaves behind.
    uint32_t a = key + 0xe933553e;
    uint32_t b = 0xc5da07a8;
    uint32_t c = 0xb63d60cf;
    const auto mix = [](uint32_t& into, uint32_t from, int rotation) {
      into = (into ^ from) - std::rotl(from, rotation);
    };
    // Each step reads what earlier ones wrote, so neither the order nor the rotations may change,
    // or lookups would go to other partitions than the rows did.
    mix(a, c, 11);
    mix(b, a, 25);
    mix(c, b, 16);
    mix(a, c, 4);
    mix(b, a, 14);
    mix(c, b, 24);
    return uint64_t{b} << 32 | c;
  }
};

}  // namespace

json::Registry<PartitionKeyComparator>& PartitionKeyComparator::registry() {
  return json::fixed_registry<PartitionKeyComparator, IntegerPartitionKeyComparator, FloatPartitionKeyComparator,
                              TextPartitionkeyComparator>();
}

json::Registry<PartitionKeyHasher>& PartitionKeyHasher::registry() {
  return json::fixed_registry<PartitionKeyHasher, IntegerPartitionKeyHasher>();
}

}  // namespace velmora
