/*
 * Compares a block's columns with a declared list by count, then type by type, and reports the
 * first difference.
 */
#include "plan/frame/declared_types.h"

namespace velmora {

Status check_declared_types(const DataBlock& block, std::span<const ColumnType> declared, std::string_view input) {
  const std::span<const Column> columns = block.columns();
  // Must come first, since the loop indexes both lists by the declared length.
  if (columns.size() != declared.size()) {
    return internal_error("{} is declared with {} columns, but a block of it has {}", input, declared.size(),
                          columns.size());
  }
  for (size_t at = 0; at < declared.size(); ++at) {
    if (columns[at].atttype() != declared[at]) {
      // Columns are counted from 1 in the message.
      return internal_error("column {} of {} is declared {}, but a block of it holds {}", at + 1, input, declared[at],
                            columns[at].atttype());
    }
  }
  return {};
}

}  // namespace velmora
