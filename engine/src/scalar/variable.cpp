/*
 * Reads column references from the execution state and collects which columns an expression tree
 * uses. An OuterVar has two modes: while the state has an outer row it is a constant taken from
 * that row, and otherwise it is a column of the outer block. The tree walks all go through
 * for_each_variable.
 */
#include "scalar/variable.h"

#include "scalar/scalar_state.h"

namespace velmora {

// The names stand in the order of the enumerators, so a name's position is its enumerator's value.
// The parameter only selects the overload.
std::span<const std::string_view> enum_names(VarKind) {
  static constexpr std::string_view kNames[] = {"InnerVar", "OuterVar", "DirectVar"};
  return kNames;
}

Result<std::optional<MatValue>> Variable::eval(const ScalarExecState& state) const {
  if (varno_ != VarKind::OuterVar) return fail(tuple_interface_deprecated());
  return MatValue::from_value(TRY(state.outer_var(index())));
}

Result<Column> Variable::vectorized_eval(const ScalarExecState& state, Selection) const {
  // This has to precede the choice by varno_: with an outer row present, an OuterVar is one value
  // repeated for every row of the block.
  if (is_constant(state)) {
    const std::optional<Value> value = TRY(state.outer_var(index()));
    const size_t rows = TRY(state.tuples());
    return Column::from_value(ty_, value, rows);
  }
  if (varno_ == VarKind::InnerVar) return *TRY(state.inner_column(index()));
  if (varno_ == VarKind::OuterVar) return *TRY(state.outer_column(index()));
  return *TRY(state.column(index()));
}

// When this is true, eval() gets past its OuterVar test, so a parent may evaluate the operand once
// instead of per row.
bool Variable::is_constant(const ScalarExecState& state) const {
  return varno_ == VarKind::OuterVar && state.has_outer_row();
}

void for_each_variable(const ScalarNode& root, const std::function<void(const Variable&)>& visit) {
  if (const auto* variable = root.as<Variable>()) visit(*variable);
  for (const Expr& child : root.children()) for_each_variable(*child, visit);
}

// Adds to what the set already holds, so several trees can be gathered into one set. DirectVar
// references match neither side.
void scalar_tree_walk(const ScalarNode& root, bool outer, std::set<uint64_t>& attrnos) {
  const VarKind side = outer ? VarKind::OuterVar : VarKind::InnerVar;
  for_each_variable(root, [&](const Variable& variable) {
    if (variable.varno() == side) attrnos.insert(variable.attrno());
  });
}

std::vector<bool> columns_read(std::span<const Expr> expressions, size_t column_count) {
  std::vector<bool> read(column_count);
  for (const Expr& expression : expressions) {
    for_each_variable(*expression, [&](const Variable& variable) {
      // Attribute 3 marks read[2]. Attribute 0 wraps round to the largest index and so fails this
      // test as well.
      if (variable.index() < column_count) read[variable.index()] = true;
    });
  }
  return read;
}

}  // namespace velmora
