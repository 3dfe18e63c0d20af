// A reference to a statement parameter or an external parameter, looked up at each evaluation.
#pragma once

#include "scalar/param_val.h"
#include "scalar/scalar.h"

namespace velmora {

// Holds the reference but not the value, so one shared node can give different results under
// different states.
class Parameter final : public ScalarKind<Parameter> {
 public:
  static constexpr std::string_view type_name = "Parameter";
  static constexpr auto fields() {
    return std::tuple{field("external", &Parameter::external_), field("paramid", &Parameter::paramid_),
                      field("typ", &Parameter::typ_)};
  }

  bool external() const { return external_; }
  uint32_t paramid() const { return paramid_; }

  ColumnType typ() const override { return typ_; }
  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override;
  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override;
  // Depends on the state: the same node is constant when bound to one value and not when bound to
  // a column.
  bool is_constant(const ScalarExecState& state) const override;

 private:
  /// Never null.
  Result<const ParamVal*> look_up(const ScalarExecState& state) const;

  // Chooses which of the state's two lists `paramid_` indexes, so equal ids with different flags
  // are different parameters.
  bool external_ = false;
  uint32_t paramid_ = 0;
  ColumnType typ_ = ColumnType::BOOL;
};

}  // namespace velmora
