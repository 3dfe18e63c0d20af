// Evaluates an operator in every way that a plan can reach it, and checks that they all agree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scalar/scalar_func.h"
#include "scalar/scalar_state.h"
#include "support/columns.h"
#include "support/exprs.h"
#include "support/matchers.h"

namespace velmora::test {

inline Result<Column> eval_over(const std::string& expr, const std::vector<Column>& columns,
                                Selection selection = nullptr) {
  const DataBlock block = block_of(columns);
  return parse_expr(expr)->vectorized_eval(ScalarExecState(SlotColumns{block}), selection);
}

inline Result<std::optional<MatValue>> eval_row(const std::string& expr) {
  return parse_expr(expr)->eval(ScalarExecState(SlotDummy{}));
}

/// The JSON of the node that a signature builds, or "none".
inline std::string by_signature(std::string_view signature, const JsonList& children, ColumnType typ,
                                const std::string& collation = "") {
  ExprList nodes;
  for (const std::string& child : children) nodes.push_back(parse_expr(child));
  const ScalarFunc::Constructor* constructor = ScalarFunc::find(signature);
  check(constructor != nullptr, "no signature {}", signature);
  const Expr node = (*constructor)(nodes, typ, collation);
  return node != nullptr ? json::to_string(node) : "none";
}

/// Per row, the result's text or the error's. Row mode gives it; block mode must give the same with any of the operands
/// as constants, and over the whole columns with the failing rows not selected.
inline std::vector<std::string> eval_in_all_shapes(const std::function<std::string(const JsonList&)>& build,
                                                   const std::vector<Column>& columns) {
  const auto expr_at = [&](size_t row, unsigned constants) {
    JsonList operands;
    for (size_t i = 0; i < columns.size(); ++i) {
      const ColumnType type = columns[i].atttype();
      operands.push_back((constants >> i & 1) != 0 ? constant(columns[i].value_at(row), type) : col(i + 1, type));
    }
    return build(operands);
  };
  const unsigned all = (1U << columns.size()) - 1;

  std::vector<std::string> outcomes;
  MutableBitmap succeeded;
  for (size_t row = 0; row < columns[0].len(); ++row) {
    const auto value = eval_row(expr_at(row, all));
    outcomes.push_back(value ? cell_text(as_value(*value)) : value.error().text());
    succeeded.push(value.has_value());
    std::vector<Column> slices;
    for (const Column& column : columns) slices.push_back(column.slice(row, 1));
    for (unsigned constants = 0; constants <= all; ++constants) {
      const Result<Column> result = eval_over(expr_at(row, constants), slices);
      EXPECT_EQ(result ? rows_of(*result).at(0) : result.error().text(), outcomes.back())
          << expr_at(row, constants) << " over " << rows_of(block_of(slices))[0];
    }
  }
  const Bitmap selection = succeeded.freeze();
  const auto whole = rows_of(unwrap(eval_over(expr_at(0, 0), columns, as_selection(selection))));
  selection.for_each_set([&](size_t row) { EXPECT_EQ(whole.at(row), outcomes[row]) << expr_at(row, all); });
  return outcomes;
}

}  // namespace velmora::test
