#include "scalar/constant.h"

#include "base/panic.h"
#include "scalar/scalar_state.h"

namespace velmora {

Constant::Constant(const std::optional<Value>& value, ColumnType typ) : val_(MatValue::from_value(value)), typ_(typ) {
  if (value) check_fits(*value, typ);
}

void Constant::check_fits(const Value& value, ColumnType typ) {
  if (value.type() != typ && value.type() != ColumnType::BINARY) {
    panic("not implemented: create constant for value {}", value.debug_string());
  }
}

Result<Column> Constant::vectorized_eval(const ScalarExecState& state, Selection) const {
  const size_t rows = TRY(state.tuples());
  // A value of the wrong type is a fault of the plan, so it shows even when there is no row to hold it.
  if (val_) visit_native(typ_, [&]<class T>() { val_->as_value().unwrap<T>(typ_); });
  return Column::from_value(typ_, value(), rows);
}

}  // namespace velmora
