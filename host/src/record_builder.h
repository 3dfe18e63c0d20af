// Making records: a row's values are gathered by column number, and any index's record is then built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/dictionary.h"

namespace velmora::host {

class RecordBuilder {
 public:
  explicit RecordBuilder(dict_table_t& table);
  RecordBuilder(const RecordBuilder&) = delete;

  // The bytes of values are borrowed until `build`.
  void set(unsigned col_no, dfield_t value) { values_[col_no] = value; }
  void set(const Row& row);
  /// Takes every column that the record holds.
  void set(const RecordLayout& layout, const rec_t* rec);
  void set(dict_table_t::SystemColumn column, uint64_t value);

  /// Valid until the next call. Throws `std::runtime_error` if the row is too large even with its strings moved out.
  std::string_view build(const RecordLayout& layout, char flags = 0);

  /// The node pointer to a page, from the first record of that page.
  std::string_view build_node_pointer(const dict_index_t& index, const Page& child);

 private:
  /// Marks the longest strings as external until the record is short enough, and gives its size.
  size_t choose_external(const RecordLayout& layout);

  dict_table_t& table_;
  std::vector<dfield_t> values_;
  std::vector<uint8_t> is_external_;
  std::array<uint64_t, dict_table_t::kChildPage + 1> system_values_{};
  std::string record_;
};

}  // namespace velmora::host
