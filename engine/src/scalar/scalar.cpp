/*
 * Holds the shared parts of expression nodes: the registry, comparing and copying operand lists,
 * and checks on operand counts and block results.
 */
#include "scalar/scalar.h"

#include <algorithm>

namespace velmora {

json::Registry<ScalarNode>& ScalarNode::registry() {
  // Created on the first call, so registration does not depend on the order in which static
  // objects are set up.
  static json::Registry<ScalarNode> registry;
  return registry;
}

bool scalar_fields::equal(std::span<const Expr> a, std::span<const Expr> b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (!a[i]->equal(*b[i])) return false;
  }
  return true;
}

void scalar_fields::copy_deep(ExprList& nodes) {
  // Replaces the pointers in this list alone; the nodes they pointed to stay as they are for other
  // holders.
  for (Expr& node : nodes) node = node->clone();
}

Status ParentNode::require_operands(size_t count) const {
  if (input_.size() >= count) return {};
  return internal_error("{} needs {} input{}, but has {}", tag(), count, count == 1 ? "" : "s", input_.size());
}

Result<Column> eval_column(const ScalarNode& node, const ScalarExecState& state, Selection selection, ColumnType type,
                           std::optional<size_t> rows) {
  Column column = TRY(node.vectorized_eval(state, selection));
  // Checked here because a node may return a column of another type than it declares.
  if (column.atttype() != type) {
    return internal_error("{} gave a column of type {}, but {} was expected", node.tag(), column.atttype(), type);
  }
  if (rows && column.len() != *rows) {
    return internal_error("{} gave {} rows, but {} were expected", node.tag(), column.len(), *rows);
  }
  return column;
}

}  // namespace velmora
