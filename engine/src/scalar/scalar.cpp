#include "scalar/scalar.h"

namespace velmora {

json::Registry<ScalarNode>& ScalarNode::registry() {
  static json::Registry<ScalarNode> registry;
  return registry;
}

Status ParentNode::require_operands(size_t count) const {
  if (input_.size() >= count) return {};
  return internal_error("{} needs {} input{}, but has {}", tag(), count, count == 1 ? "" : "s", input_.size());
}

Result<Column> eval_column(const ScalarNode& node, const ScalarExecState& state, Selection selection, ColumnType type,
                           std::optional<size_t> rows) {
  Column column = TRY(node.vectorized_eval(state, selection));
  if (column.atttype() != type) {
    return internal_error("{} gave a column of type {}, but {} was expected", node.tag(), column.atttype(), type);
  }
  if (rows && column.len() != *rows) {
    return internal_error("{} gave {} rows, but {} were expected", node.tag(), column.len(), *rows);
  }
  return column;
}

}  // namespace velmora
