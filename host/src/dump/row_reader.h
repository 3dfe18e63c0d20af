// Reading the .txt file of a dumped table: fields end at a tab and rows at a line feed, \N is NULL, and a backslash
// escapes the byte after it. Text is in the character set of its column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/field.h"

namespace velmora::host {

/// Cuts the file into pieces of whole rows, of about `size` bytes each.
std::vector<std::string_view> split_at_rows(std::string_view file, size_t size);

class RowReader {
 public:
  explicit RowReader(std::string_view rows) : rest_(rows) {}

  bool at_end() const { return rest_.empty(); }
  const char* position() const { return rest_.data(); }

  /// Throws `std::runtime_error` unless the next row has one acceptable value for each field.
  void read(Row& row);

 private:
  /// Stops before the byte that ends the field. Valid until the next call.
  dfield_t take_field();
  std::string_view take_plain_bytes();

  std::string_view rest_;
  std::string unescaped_;
};

}  // namespace velmora::host
