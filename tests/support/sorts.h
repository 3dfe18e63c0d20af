// MergeSort plans as JSON text:  merge_sort(input, sort_by({ascending(0, INT4), descending(1, DECIMAL)}))
#pragma once

#include "plan/sort/sort.h"
#include "support/plans.h"

namespace velmora::test {

/// A key as a planner would describe it, with NULLs last. Columns count from 0.
inline SortItem ascending(uint64_t column, ColumnType type, std::optional<std::string> collation = {}) {
  // Types whose native form is a string_view vary in length, so their key may not fit whole into
  // the sort entry.
  const bool is_whole = !has_native<std::string_view>(type);
  const size_t width = type == ColumnType::INTERVAL ? 4 : visit_native(type, []<class T>() { return sizeof(T); });
  // A fixed-size key takes its width plus one byte, so a four-byte value takes 5. A key of varying
  // length gets a prefix of 12.
  return {column, type, SortDirection::SortbyAsc, false, std::move(collation), is_whole, is_whole ? width + 1 : 12};
}

inline SortItem descending(uint64_t column, ColumnType type, std::optional<std::string> collation = {}) {
  SortItem item = ascending(column, type, std::move(collation));
  // Only the direction changes, so NULLs stay last here too.
  item.direction = SortDirection::SortbyDesc;
  return item;
}

inline Sort sort_by(std::vector<SortItem> keys) {
  Sort sort{.sort_columns = std::move(keys)};
  for (const SortItem& key : sort.sort_columns) {
    // A four-byte key and a string key add 5 + 12 = 17 bytes. Only the string's column joins
    // variant_columns.
    sort.entry_size += key.prefix_size;
    if (!key.constant_size) sort.variant_columns.push_back(key.col_idx);
  }
  return sort;
}

inline std::string merge_sort(const std::string& input, const Sort& sort, uint64_t work_mem_bytes = 4 << 20,
                              const std::string& target_list = "null") {
  return task(fmt::format(R"({{"type":"MergeSort","sort":{},"work_mem_bytes":{},"target_list":{}}})",
                          json::to_string(sort), work_mem_bytes, target_list),
              {input});
}

}  // namespace velmora::test
