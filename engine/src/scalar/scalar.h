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

  /// Whether one `eval` stands for every row of the state's input. Only leaves ever say so.
  virtual bool is_constant(const ScalarExecState&) const { return false; }

  /// The same kind, with equal operands and equal values in all fields that affect the result.
  virtual bool equal(const ScalarNode& other) const = 0;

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

 protected:
  /// Fails if there are fewer operands. Surplus ones are no fault.
  Status require_operands(size_t count) const;

  ExprList input_;
};

/// Derives the tag, JSON, debug form and equality of a kind from its `type_name` and `fields()`.
template <class Kind, class Base = ScalarNode>
class ScalarKind : public json::WithFields<Kind, Base> {
 public:
  using json::WithFields<Kind, Base>::WithFields;

  bool equal(const ScalarNode& other) const override {
    const Kind* same = other.as<Kind>();
    return same != nullptr && json::equal_fields(static_cast<const Kind&>(*this), *same);
  }
};

/// Block mode for a result that must be of this type and, if `rows` is given, of that length.
Result<Column> eval_column(const ScalarNode& node, const ScalarExecState& state, Selection selection, ColumnType type,
                           std::optional<size_t> rows);

}  // namespace velmora
