/*
 * Converts integers and floats to DECIMAL, one value at a time in row mode and a whole column in
 * block mode. Each entry of the table at the end instantiates two conversion functions for its
 * source type, and the one node class evaluates its operand and passes it to the function for the
 * mode. Integer columns come out as scaled integers, float columns as byte forms built row by row.
 */
#include "scalar/numeric/numeric_cast.h"

#include <algorithm>

#include "base/panic.h"
#include "scalar/kernel/operator_family.h"
#include "scalar/numeric/numeric_operand.h"

namespace velmora {
namespace {

Result<Decimal> cast(std::signed_integral auto value, Scope& scope) { return Decimal::from_i64(value, scope); }
// Float has its own overload so that it is not promoted to double: 0.1f as a double is about
// 0.100000001490116, and those digits would show in the result.
Result<Decimal> cast(float value, Scope& scope) { return Decimal::from_f32(value, scope); }
Result<Decimal> cast(double value, Scope& scope) { return Decimal::from_f64(value, scope); }

/// Integers are the scaled form at scale 0.
Result<Column> cast_array(const PrimitiveArray<int64_t>& integers, Selection) {
  return Column(ScaledDecimalArray(integers, 0));
}

// Widens every slot, NULL or not, and carries the validity over. The last call picks the plain
// int64_t overload above, which an INT8 column reaches directly, without this widening.
template <std::signed_integral T>
Result<Column> cast_array(const PrimitiveArray<T>& integers, Selection selection) {
  MutableBuffer<int64_t> widened(integers.len());
  std::ranges::copy(integers.values(), widened.begin());
  return cast_array(PrimitiveArray<int64_t>(widened.freeze(), integers.validity()), selection);
}

template <std::floating_point T>
Result<Column> cast_array(const PrimitiveArray<T>& floats, Selection selection) {
  // Only valid and selected rows reach `cast`, so a float that fails in another row does not end
  // the evaluation.
  return compute_decimal_column(floats.len(), floats.validity(), selection,
                                [&](size_t row, Scope& scope) { return cast(floats[row], scope); });
}

struct CastOperator {
  std::string_view tag;
  std::string_view signature;
  Result<Decimal> (*cast_value)(const Value&, Scope&);
  Result<Column> (*cast_column)(const Column&, Selection);
};

template <ColumnType From>
constexpr CastOperator cast_from(std::string_view tag, std::string_view signature) {
  return {tag, signature, [](const Value& value, Scope& scope) { return cast(value_to_native<From>(value), scope); },
          [](const Column& column, Selection selection) {
            return cast_array(column.as_primitive<Native<From>>(), selection);
          }};
}

class DecimalCast final : public OperatorFamily<DecimalCast, CastOperator> {
 public:
  static constexpr auto fields() {
    return std::tuple{field("input", &DecimalCast::input_), field("typ", &DecimalCast::typ_)};
  }

  explicit DecimalCast(const CastOperator& member) : OperatorFamily(member) {}
  DecimalCast(const CastOperator& member, ExprList input, ColumnType typ, const std::string&)
      : OperatorFamily(member, std::move(input)), typ_(typ) {}

  ColumnType typ() const override { return typ_; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    TRY(require_operands(1));
    const std::optional<MatValue> operand = TRY(input_[0]->eval(state));
    if (!operand) return std::nullopt;
    // The Decimal may borrow from this scope, so it becomes a MatValue before the scope ends.
    Scope scope;
    return MatValue(TRY(member_->cast_value(operand->as_value(), scope)).to_value());
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override {
    TRY(require_operands(1));
    const Column operand = TRY(eval_operand(*input_[0], state, selection));
    Column decimals = TRY(member_->cast_column(operand, selection));
    // The conversions build DECIMAL columns; any other declared type is laid over the same numbers
    // in byte form.
    if (typ_ == ColumnType::DECIMAL) return decimals;
    return Column(typ_, decimals.as_binary());
  }

 private:
  ColumnType typ_ = ColumnType::DECIMAL;
};

constexpr CastOperator kOperators[] = {
    cast_from<ColumnType::INT2>("DecimalFromInt2", "numeric(int2)"),
    cast_from<ColumnType::INT4>("DecimalFromInt4", "numeric(int4)"),
    cast_from<ColumnType::INT8>("DecimalFromInt8", "numeric(int8)"),
    cast_from<ColumnType::FLOAT4>("DecimalFromF32", "numeric(float4)"),
    cast_from<ColumnType::FLOAT8>("DecimalFromF64", "numeric(float8)"),
};

}  // namespace

void register_numeric_casts() { DecimalCast::add_members(kOperators); }

}  // namespace velmora
