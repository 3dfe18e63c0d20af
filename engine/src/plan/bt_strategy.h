// The five comparisons by which index scans and partition pruning look keys up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

enum class BTStrategy : uint8_t { BTLess, BTLessEqual, BTEqual, BTGreaterEqual, BTGreater };

constexpr auto enum_names(BTStrategy) {
  return std::array<std::string_view, 5>{"BTLess", "BTLessEqual", "BTEqual", "BTGreaterEqual", "BTGreater"};
}

}  // namespace velmora
