/*
 * Compares DECIMAL operands, one value at a time or in blocks. Block mode resolves both operands,
 * settles a NULL constant, then tries machine integers: a scaled column against a constant moved
 * to its scale, or two columns in scaled form. Otherwise it decodes the rows and compares them as
 * decimals. All routes clear the bits of unwanted rows before the bits are paired with the
 * validity.
 */
#include "scalar/numeric/operator_numeric_cmp.h"

#include <map>

#include "base/panic.h"
#include "scalar/kernel/loops.h"
#include "scalar/kernel/operator_family.h"
#include "scalar/kernel/relation.h"
#include "scalar/kernel/wanted_rows.h"
#include "scalar/numeric/numeric_operand.h"

namespace velmora {
namespace {

/// The integers on either side of a number, which are the same if it is an integer itself.
struct Bracket {
  __int128 floor;
  __int128 ceiling;
};

/// Brackets `number` * 10^`scale`. Past the range of int64_t it is only sure to be on the right side of that range.
Bracket bracket_at_scale(Decimal number, int scale) {
  constexpr int kHighestInt64Weight = 4;
  if (number.is_nan() || number.weight() > kHighestInt64Weight) {
    // 2^64 is outside int64_t on either side, so the caller finds that the bound does not fit and
    // decides the whole column at once.
    const __int128 far = (number.sign() < 0 ? -1 : 1) * (__int128{1} << 64);
    return {far, far};
  }
  Scope scope;
  const Decimal shifted = unwrap(Decimal::mul(number, Decimal::from_i64(power_of_ten(scale), scope), scope));
  __int128 whole = 0;
  // Positions past the stored digits count as zero. For 0.5 the weight is negative, so the loop
  // does not run and `whole` stays 0.
  for (int i = 0; i <= shifted.weight(); ++i) {
    whole = whole * kDecimalBase + (i < shifted.digit_count() ? shifted.digit(i) : 0);
  }
  const __int128 beyond = whole + (shifted.lowest_weight() < 0 ? 1 : 0);
  // The digits carry no sign, so a negative number negates and swaps the two: -2.5 has `whole` 2
  // and `beyond` 3, which gives floor -3 and ceiling -2.
  return shifted.sign() < 0 ? Bracket{-beyond, -whole} : Bracket{whole, beyond};
}

template <Relation kRelation>
bool relates(int64_t left, int64_t right) {
  constexpr auto kTakes = [](std::strong_ordering order) { return holds(kRelation, order); };
  return (kTakes(std::strong_ordering::less) && left < right) ||
         (kTakes(std::strong_ordering::equal) && left == right) ||
         (kTakes(std::strong_ordering::greater) && left > right);
}

/// Compares the unscaled integers with the vector loops of the fixed-width operators.
Bitmap compare_integers(const ScaledDecimalArray& left, Relation relation, Operand right) {
  using enum Relation;
  // Built once, on the first call. The relation is a template argument of the loops but a run-time
  // value here, so each one needs its own kernel.
  static const auto kKernels = []<Relation... kAll> {
    constexpr ColumnType kInt8 = ColumnType::INT8;
    return std::map<Relation, Kernel>{{kAll, make_kernel<relates<kAll>, ColumnType::BOOL, kInt8, kInt8>()}...};
  }.operator()<LT, LE, EQ, GE, GT, NE>();
  const Operands operands{Operand(Column(ColumnType::INT8, left.unscaled())), std::move(right)};
  return unwrap(kKernels.at(relation).apply_binary(operands)).as_boolean().values();
}

/// A constant of any size and precision can be replaced by an integer at the column's scale, or decides all rows alike.
Bitmap compare_scaled_with_constant(const ScaledDecimalArray& column, Relation relation, Decimal constant) {
  const auto [floor, ceiling] = bracket_at_scale(constant, column.scale());
  // No integer lies strictly between floor and ceiling, so one of them can replace the constant.
  // At scale 1, 1.25 becomes 12.5 with bracket 12 and 13: `x < 12.5` is `x < 13` and `x >= 12.5`
  // is `x >= 13`, but `x <= 12.5` is `x <= 12` and `x > 12.5` is `x > 12`.
  const __int128 bound = relation == Relation::LT || relation == Relation::GE ? ceiling : floor;
  const auto narrow = static_cast<int64_t>(bound);
  // A bound outside int64_t is on the same side of every value in the column, so 0 can stand for
  // any row.
  if (narrow != bound) return Bitmap::filled(column.len(), holds(relation, 0 <=> bound));
  // No row equals 12.5, but comparing with its floor would match the rows that hold 12.
  if (floor != ceiling && (relation == Relation::EQ || relation == Relation::NE))
    return Bitmap::filled(column.len(), relation == Relation::NE);
  return compare_integers(column, relation, Operand(MatValue::of<ColumnType::INT8>(narrow)));
}

Bitmap compare_scaled_columns(const ScaledDecimalArray& left, Relation relation, const ScaledDecimalArray& right) {
  // Puts the smaller scale on the left, the side that is multiplied below. Equal scales do not
  // swap, so this recurses at most once.
  if (left.scale() > right.scale()) return compare_scaled_columns(right, mirrored(relation), left);
  if (left.scale() == right.scale())
    return compare_integers(left, relation, Operand(Column(ColumnType::INT8, right.unscaled())));
  const int64_t* a = left.unscaled().view();
  const int64_t* b = right.unscaled().view();
  const int64_t factor = power_of_ten(right.scale() - left.scale());
  // With scales 1 and 3 the factor is 100, and 1.5 against 1.500 compares 15 * 100 with 1500. The
  // product may exceed int64_t, hence the 128 bits.
  return Bitmap::from_predicate(left.len(),
                                [=](size_t row) { return holds(relation, __int128{a[row]} * factor <=> b[row]); });
}

/// Compares every row in machine integers, if a column is in the scaled form already. Two byte forms are compared
/// faster than they are decoded.
std::optional<Bitmap> compare_scaled(const Column& left, Relation relation, const Operand& right) {
  if (right.is_constant()) {
    if (left.scaled() == nullptr) return std::nullopt;
    return compare_scaled_with_constant(*left.scaled(), relation, Decimal::from_value(*right.value()));
  }
  if (left.scaled() == nullptr && right.column().scaled() == nullptr) return std::nullopt;
  const auto a = left.to_scaled();
  const auto b = right.column().to_scaled();
  if (!a || !b) return std::nullopt;
  return compare_scaled_columns(*a, relation, *b);
}

/// The bits of rows that are NULL or not selected are clear.
Bitmap compare_rows(const Operand& left, Relation relation, const Operand& right, const Validity& wanted) {
  // `5 < x` becomes `x > 5`, so that the code below can take the left side as a column. At least
  // one operand has to be one.
  if (left.is_constant()) return compare_rows(right, mirrored(relation), left, wanted);
  if (const std::optional<Bitmap> bits = compare_scaled(left.column(), relation, right)) {
    // The integer loops fill every row, so the unwanted bits are masked here; `test_rows` is given
    // the mask instead.
    return wanted ? *bits & *wanted : *bits;
  }
  return test_rows(left.column().len(), wanted ? &*wanted : nullptr,
                   [relation, a = DecimalRows(left), b = DecimalRows(right)](size_t row) {
                     return holds(relation, a[row].partial_cmp(b[row]));
                   });
}

Result<Column> vectorized_eval_binary_numeric_cmp(const ScalarNode& left, Relation relation, const ScalarNode& right,
                                                  const ScalarExecState& state, Selection selection) {
  const Operands operands =
      TRY(resolve_operands({left, ColumnType::DECIMAL}, {right, ColumnType::DECIMAL}, state, selection));
  // A NULL constant makes every row NULL. Returning here also lets `compare_scaled` read the
  // constant's value without a check.
  if (operands.has_null_constant()) return Column::from_value(ColumnType::BOOL, std::nullopt, operands.rows());
  const Validity validity = operands.validity();
  Bitmap bits = compare_rows(operands.left, relation, operands.right, wanted_rows(validity, selection));
  return Column(ColumnType::BOOL, BooleanArray(std::move(bits), validity));
}

class DecimalComparison final : public OperatorFamily<DecimalComparison, ComparisonOperator> {
 public:
  static constexpr auto fields() { return std::tuple{field("input", &DecimalComparison::input_)}; }

  using OperatorFamily::OperatorFamily;

  ColumnType typ() const override { return ColumnType::BOOL; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    const auto operands = TRY(eval_numeric_operands(input_, state));
    if (!operands) return std::nullopt;
    return MatValue::of<ColumnType::BOOL>(holds(member_->relation, operands->first.partial_cmp(operands->second)));
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override {
    const ScalarNode& left = *checked_at(input_, 0);
    return vectorized_eval_binary_numeric_cmp(left, member_->relation, *checked_at(input_, 1), state, selection);
  }
};

// A relation used here also needs a kernel in `compare_integers`, whose lookup fails without one.
constexpr ComparisonOperator kOperators[] = {
    {"DecimalLT", "<(numeric,numeric)", Relation::LT}, {"DecimalLE", "<=(numeric,numeric)", Relation::LE},
    {"DecimalEQ", "=(numeric,numeric)", Relation::EQ}, {"DecimalGE", ">=(numeric,numeric)", Relation::GE},
    {"DecimalGT", ">(numeric,numeric)", Relation::GT}, {"DecimalNE", "<>(numeric,numeric)", Relation::NE},
};

}  // namespace

void register_numeric_comparisons() { DecimalComparison::add_members(kOperators); }

}  // namespace velmora
