// The contract of expression nodes. A tree is immutable, so plans and threads share it instead of copying it, and all
// that an evaluation needs lies in its ScalarExecState.
//
// A new kind derives from ScalarKind, lists its fields (json/fields.h), and is added in scalar/catalog.cpp.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "column/column.h"
#include "json/registry.h"
#include "typ/value.h"

namespace velmora {

class ScalarExecState;
class ScalarNode;

using Expr = std::shared_ptr<const ScalarNode>;
using ExprList = std::vector<Expr>;

/// The rows whose result is wanted, borrowed for one call; null for all of them. A node may ignore it. One that does
/// not raises no error for the other rows, and leaves any value in them.
using Selection = const Bitmap*;

/// Null if every bit is set, so that nodes take their paths for whole blocks.
inline Selection as_selection(const Bitmap& rows) { return rows.unset_bits() == 0 ? nullptr : &rows; }

/// Reading a node checks neither the number nor the types of its operands: a node that a short cut spares may be
/// malformed. Evaluation does, and fails or panics.
class ScalarNode : public json::Tagged {
 public:
  /// Empty until `register_scalar_nodes` has run.
  static json::Registry<ScalarNode>& registry();

  virtual ColumnType typ() const = 0;

  /// Row mode: one value, or nothing for NULL. Fails on reaching a column of the input.
  virtual Result<std::optional<MatValue>> eval(const ScalarExecState& state) const = 0;

  /// Block mode: one row per input row. Column references and COLUMN parameters come back as they are, whatever type
  /// the plan declares for them; `eval_column` checks.
  virtual Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection = nullptr) const = 0;

  /// The operands. If there are any, the result depends on the input only through them.
  virtual std::span<const Expr> children() const { return {}; }
  /// The same operands, open to be replaced. Only a node that nothing else holds may be changed, such as a `clone`.
  virtual std::span<Expr> children_mut() { return {}; }

  /// Whether one `eval` stands for every row of the state's input. Only leaves ever say so.
  virtual bool is_constant(const ScalarExecState&) const { return false; }

  /// The same kind, with equal operands and equal values in all fields that affect the result. Nodes that are equal
  /// give the same values: aggregates share the de-duplication of equal DISTINCT arguments.
  virtual bool equal(const ScalarNode& other) const = 0;

  /// A deep copy, operands and byte strings included, that shares nothing with this node and is `equal` to it.
  virtual std::shared_ptr<ScalarNode> clone() const = 0;

  /// This node if it is of that kind, otherwise null.
  template <class Kind>
  const Kind* as() const {
    return dynamic_cast<const Kind*>(this);
  }
};

/// The base of every kind that has operands.
class ParentNode : public ScalarNode {
 public:
  ParentNode() = default;
  explicit ParentNode(ExprList input) : input_(std::move(input)) {}

  std::span<const Expr> children() const final { return input_; }
  std::span<Expr> children_mut() final { return input_; }

 protected:
  /// Fails if there are fewer operands. Surplus ones are no fault.
  Status require_operands(size_t count) const;

  ExprList input_;
};

namespace scalar_fields {

/// Pairwise over the shorter list, so that a list equals every list that it begins and every list that begins it.
/// Only for operators, which never evaluate operands beyond their arity.
bool equal(std::span<const Expr> a, std::span<const Expr> b);
inline bool equal(const ExprList& a, const ExprList& b) { return equal(std::span<const Expr>(a), b); }
template <class T>
bool equal(const T& a, const T& b) {
  return json::equal(a, b);
}

/// Replaces the operands of a copy with copies of their own. Every other field is a value, copied with the node.
void copy_deep(ExprList& nodes);
template <class T>
void copy_deep(T&) {}

}  // namespace scalar_fields

/// The equality of operators: their fields as the table says, and their operand lists pairwise over the shorter one.
template <class Kind>
bool equal_operator_fields(const Kind& a, const Kind& b) {
  return std::apply(
      [&](const auto&... field) {
        return (... && (!field.compared || scalar_fields::equal(a.*field.member, b.*field.member)));
      },
      Kind::fields());
}

/// `ScalarNode::clone` of a kind by its field table.
template <class Kind>
std::shared_ptr<ScalarNode> clone_by_fields(const Kind& node) {
  auto copy = std::make_shared<Kind>(node);
  std::apply([&](const auto&... field) { (scalar_fields::copy_deep((*copy).*field.member), ...); }, Kind::fields());
  return copy;
}

/// Derives the tag, JSON, debug form, equality and copy of a kind from its `type_name` and `fields()`.
template <class Kind, class Base = ScalarNode>
class ScalarKind : public json::WithFields<Kind, Base> {
 public:
  using json::WithFields<Kind, Base>::WithFields;

  bool equal(const ScalarNode& other) const override {
    const Kind* same = other.as<Kind>();
    return same != nullptr && json::equal_fields(static_cast<const Kind&>(*this), *same);
  }

  std::shared_ptr<ScalarNode> clone() const override { return clone_by_fields(static_cast<const Kind&>(*this)); }
};

/// Block mode for a result that must be of this type and, if `rows` is given, of that length.
Result<Column> eval_column(const ScalarNode& node, const ScalarExecState& state, Selection selection, ColumnType type,
                           std::optional<size_t> rows);

}  // namespace velmora
