// Collects the blocks of a result and prints them as one table.
#pragma once

#include <string>
#include <vector>

#include "frame.h"

namespace example {

class Table {
 public:
  void append(const std::vector<Column>& block);

  /// Frames carry no column names. A column without a heading is headed by its type.
  void print(const std::vector<std::string>& headings) const;

 private:
  std::vector<Column> columns_;
};

}  // namespace example
