// A reference to an input column, and the walks that find which columns an expression reads.
#pragma once

#include <functional>
#include <set>

#include "scalar/scalar.h"

namespace velmora {

/// The inner or the outer side of a join, both of which also name an only input; or an only input and nothing else.
enum class VarKind : uint8_t { InnerVar, OuterVar, DirectVar };
std::span<const std::string_view> enum_names(VarKind);

class Variable final : public ScalarKind<Variable> {
 public:
  static constexpr std::string_view type_name = "Variable";
  static constexpr auto fields() {
    return std::tuple{field("ty", &Variable::ty_), field("varno", &Variable::varno_),
                      field("attrno", &Variable::attrno_)};
  }

  Variable() = default;
  Variable(ColumnType ty, VarKind varno, uint64_t attrno) : ty_(ty), varno_(varno), attrno_(attrno) {}

  VarKind varno() const { return varno_; }
  /// Counts from 1.
  uint64_t attrno() const { return attrno_; }
  /// Counts from 0, and is unchecked: attribute 0 gives an index that no block has.
  size_t index() const { return attrno_ - 1; }

  ColumnType typ() const override { return ty_; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override;
  bool is_constant(const ScalarExecState& state) const override;

 private:
  ColumnType ty_ = ColumnType::BOOL;
  VarKind varno_ = VarKind::InnerVar;
  uint64_t attrno_ = 0;
};

/// Visits the column references of a tree from left to right. The arguments of an aggregate are not part of its tree.
void for_each_variable(const ScalarNode& root, const std::function<void(const Variable&)>& visit);

/// Adds the `attrno` of every OuterVar if `outer`, and otherwise of every InnerVar.
void scalar_tree_walk(const ScalarNode& root, bool outer, std::set<uint64_t>& attrnos);

/// Which of the `column_count` columns of an only input the expressions read. A reference beyond them is left to
/// evaluation, which refuses it if it gets there.
std::vector<bool> columns_read(std::span<const Expr> expressions, size_t column_count);

}  // namespace velmora
