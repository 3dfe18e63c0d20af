// What a plan says about a sort: its keys, and how much of each goes into a row's fixed-size sort entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/frame/filter_project.h"

namespace velmora {

enum class SortDirection : uint8_t { SortbyDesc, SortbyAsc };
constexpr auto enum_names(SortDirection) { return std::array<std::string_view, 2>{"SortbyDesc", "SortbyAsc"}; }

struct SortItem {
  static constexpr std::string_view type_name = "SortItem";
  static constexpr auto fields() {
    return std::tuple{field("col_idx", &SortItem::col_idx),        field("col_type", &SortItem::col_type),
                      field("direction", &SortItem::direction),    field("nullfirst", &SortItem::nullfirst),
                      field("collation", &SortItem::collation),    field("constant_size", &SortItem::constant_size),
                      field("prefix_size", &SortItem::prefix_size)};
  }

  uint64_t col_idx = 0;  // counts from 0, in the block after "adjusted_input"
  ColumnType col_type = ColumnType::BOOL;
  SortDirection direction = SortDirection::SortbyAsc;
  bool nullfirst = false;                // whatever the direction
  std::optional<std::string> collation;  // an unknown one means byte order
  bool constant_size = false;            // the entry holds the whole value
  uint64_t prefix_size = 0;              // bytes in the entry, one of them for the NULL flag
};

struct Sort {
  static constexpr std::string_view type_name = "Sort";
  static constexpr auto fields() {
    return std::tuple{field("adjusted_input", &Sort::adjusted_input), field("sort_columns", &Sort::sort_columns),
                      field("variant_columns", &Sort::variant_columns), field("entry_size", &Sort::entry_size),
                      field("limit", &Sort::limit)};
  }

  TargetList adjusted_input;  // replaces each input block
  std::vector<SortItem> sort_columns;
  std::vector<uint64_t> variant_columns;  // if empty, keys that tie on their prefix count as equal
  uint64_t entry_size = 0;
  uint64_t limit = 0;  // not used: the limit is the bound of each execution
};

}  // namespace velmora
