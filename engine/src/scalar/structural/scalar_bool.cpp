/*
 * Evaluates AND, OR and NOT by row or by block. AND and OR share one path and differ in the
 * decisive value, FALSE for AND and TRUE for OR, which settles a row whatever the other operands
 * are. `combine` narrows the set of undecided rows operand by operand and derives values and NULLs
 * from it at the end. NOT goes through `negate`.
 */
#include "scalar/structural/scalar_bool.h"

namespace velmora {
namespace {

using enum ColumnType;

/// The rows that are NULL or differ from `decisive`.
Bitmap rows_left_open(const BooleanArray& operand, bool decisive) {
  const Bitmap differing = decisive ? ~operand.values() : operand.values();
  // The value bit of a NULL row says nothing, so such rows are added from the validity. For AND,
  // values 1,0,0 with validity 1,1,0 leave rows 0 and 2 open.
  return operand.null_count() == 0 ? differing : differing | ~*operand.validity();
}

}  // namespace

std::span<const std::string_view> enum_names(BoolType) {
  static constexpr std::string_view kNames[] = {"AND", "OR", "NOT"};
  return kNames;
}

Result<std::optional<MatValue>> ScalarBool::eval(const ScalarExecState& state) const {
  bool saw_null = false;
  for (const Expr& operand : input_) {
    std::optional<MatValue> value = TRY(operand->eval(state));
    // A NULL does not end the walk, as a later operand may still decide: NULL AND FALSE is FALSE.
    saw_null |= !value;
    if (!value || value->type() != BOOL) continue;
    const bool truth = value_to_native<BOOL>(value->as_value());
    if (ty_ == BoolType::NOT) return MatValue::of<BOOL>(!truth);
    if (truth == (ty_ == BoolType::OR)) return value;
  }
  if (saw_null) return std::nullopt;
  return MatValue::of<BOOL>(ty_ == BoolType::AND);
}

Result<Column> ScalarBool::vectorized_eval(const ScalarExecState& state, Selection selection) const {
  TRY(require_operands(1));
  return ty_ == BoolType::NOT ? negate(state, selection) : combine(state, selection);
}

Result<Column> ScalarBool::negate(const ScalarExecState& state, Selection selection) const {
  const Column operand = TRY(eval_column(*input_[0], state, selection, BOOL, std::nullopt));
  if (input_.size() > 1) {
    TRY(input_[1]->vectorized_eval(state, selection));
    return internal_error("NOT cannot have multi arguments");
  }
  return Column(BOOL, BooleanArray(~operand.as_boolean().values(), operand.validity()));
}

Result<Column> ScalarBool::combine(const ScalarExecState& state, Selection selection) const {
  const bool decisive = ty_ == BoolType::OR;
  std::optional<Bitmap> undecided;
  if (selection != nullptr) undecided = *selection;
  Validity never_null;

  for (const Expr& operand : input_) {
    // Without a selection the first operand is evaluated in full, and its length then fixes the
    // number of rows for the others.
    const Column column = undecided
                              ? TRY(eval_column(*operand, state, as_selection(*undecided), BOOL, undecided->len()))
                              : TRY(eval_column(*operand, state, nullptr, BOOL, std::nullopt));
    const Bitmap open = rows_left_open(column.as_boolean(), decisive);
    undecided = undecided ? *undecided & open : open;
    if (column.null_count() != 0) never_null = combine_validities(never_null, column.validity());
    if (undecided->set_bits() == 0) break;
  }

  // A decided row has the decisive value. Any other has the opposite one, unless an operand was NULL there.
  if (never_null) never_null = *never_null | ~*undecided;
  // For AND, NULL then FALSE leaves undecided 0 and gives a valid FALSE; NULL then TRUE leaves
  // undecided 1 and stays NULL. Unselected rows began as decided, so they carry the decisive
  // value.
  return Column(BOOL, BooleanArray(decisive ? ~*undecided : *undecided, std::move(never_null)));
}

}  // namespace velmora
