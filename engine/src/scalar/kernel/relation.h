// The six comparisons of totally ordered values, each as the set of outcomes for which it holds.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace velmora {

/// Bit 0 stands for less, bit 1 for equal and bit 2 for greater.
enum class Relation : uint8_t { LT = 0b001, EQ = 0b010, LE = 0b011, GT = 0b100, NE = 0b101, GE = 0b110 };

constexpr bool holds(Relation relation, std::strong_ordering order) {
  return (static_cast<unsigned>(relation) >> ((order >= 0) + (order > 0)) & 1) != 0;
}

/// The relation that holds once the operands have changed places.
constexpr Relation mirrored(Relation relation) {
  const auto bits = static_cast<unsigned>(relation);
  return static_cast<Relation>((bits & 0b001) << 2 | (bits & 0b010) | bits >> 2);
}

/// One operator of a family of comparisons.
struct ComparisonOperator {
  std::string_view tag;
  std::string_view signature;
  Relation relation;
};

}  // namespace velmora
