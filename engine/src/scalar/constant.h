// A literal with its type. It is also the form in which parameters and partition bounds hold a value.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

/// One that was read from JSON may hold a value of another type than its own. Block mode panics on that.
class Constant final : public ScalarKind<Constant> {
 public:
  static constexpr std::string_view type_name = "Constant";
  static constexpr auto fields() { return std::tuple{field("val", &Constant::val_), field("typ", &Constant::typ_)}; }

  Constant() = default;
  /// Copies the value, which must be NULL, BINARY or of type `typ`; panics on any other.
  Constant(const std::optional<Value>& value, ColumnType typ);

  /// The constructor's check, for those who keep a value without copying it.
  static void check_fits(const Value& value, ColumnType typ);

  /// Borrows from this node.
  std::optional<Value> value() const { return as_value(val_); }

  ColumnType typ() const override { return typ_; }
  Result<std::optional<MatValue>> eval(const ScalarExecState&) const override { return val_; }
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override;
  bool is_constant(const ScalarExecState&) const override { return true; }

 private:
  std::optional<MatValue> val_;
  ColumnType typ_ = ColumnType::BOOL;
};

}  // namespace velmora
