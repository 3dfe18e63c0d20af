// A block is computed in the narrowest of three ways that is exact for it: in 64 bits, which gives a column in the
// scaled form; in 128 bits, which hold any sum or product of two 64-bit operands; or as Decimals, row by row.
#include "scalar/numeric/operator_numeric_arithmetic.h"

#include <algorithm>

#include "base/panic.h"
#include "scalar/kernel/operator_family.h"
#include "scalar/kernel/wanted_rows.h"
#include "scalar/numeric/numeric_operand.h"
#include "scalar/scalar_state.h"

namespace velmora {
namespace {

// An operation on scaled integers is built from its operands' scales. Calling it stores the result, at its own `scale`,
// in an integer of any width, and returns whether that overflowed.

template <bool kSubtract>
struct ScaledSum {
  // Both operands are brought to the larger scale. For 1.5 - 0.25, that is 15 at scale 1 and 25 at
  // scale 2, the factors are 10 and -1, and 150 - 25 gives 125 at scale 2, or 1.25.
  ScaledSum(int left_scale, int right_scale)
      : scale(std::max(left_scale, right_scale)),
        left_factor(power_of_ten(scale - left_scale)),
        right_factor(power_of_ten(scale - right_scale) * (kSubtract ? -1 : 1)) {}

  template <class Integer>
  bool operator()(int64_t left, int64_t right, Integer& result) const {
    Integer a = 0;
    Integer b = 0;
    // The builtins store a wrapped result on overflow, so `result` is written in any case. As
    // subtraction multiplies by a negative factor, a right operand of INT64_MIN counts as an
    // overflow in 64 bits even where the difference would fit.
    const bool left_overflow = __builtin_mul_overflow(left, left_factor, &a);
    const bool right_overflow = __builtin_mul_overflow(right, right_factor, &b);
    return __builtin_add_overflow(a, b, &result) | left_overflow | right_overflow;
  }

  // Must stay ahead of the factors: members are initialised in order of declaration, and both
  // factors are computed from it.
  int scale;
  int64_t left_factor;
  int64_t right_factor;
};

struct ScaledProduct {
  // Scales add up: 1.5 * 0.25 is 15 * 25 = 375 at scale 1 + 2 = 3, or 0.375.
  ScaledProduct(int left_scale, int right_scale) : scale(left_scale + right_scale) {}

  template <class Integer>
  bool operator()(int64_t left, int64_t right, Integer& result) const {
    return __builtin_mul_overflow(left, right, &result);
  }

  int scale;
};

/// The rows of one call.
struct Block {
  size_t rows;
  Validity validity;
  Selection selection;
};

/// Nothing if a wanted row overflows.
std::optional<Column> compute_narrow(auto operation, auto left, auto right, const Block& block) {
  if (operation.scale > kMaxDecimalScale) return std::nullopt;
  MutableBuffer<int64_t> results(block.rows);
  int64_t* const out = results.data();
  bool overflow = false;
  // Runs over NULL and unselected rows too, which keeps the loop free of branches. The flag may
  // therefore stem from a row that does not matter.
  for (size_t row = 0, rows = block.rows; row < rows; ++row) overflow |= operation(left[row], right[row], out[row]);
  if (overflow) {
    // Finds out whether a wanted row is to blame. If only rows 0 and 2 are selected and row 1
    // overflowed, no bit is set and the narrow result stands. Without validity and selection every
    // row is wanted, so the flag alone decides.
    const Validity wanted = wanted_rows(block.validity, block.selection);
    if (!wanted) return std::nullopt;
    const auto overflows = [&](size_t row) { return operation(left[row], right[row], out[row]); };
    if (test_rows(block.rows, &*wanted, overflows).set_bits() > 0) return std::nullopt;
  }
  // Unselected slots may hold wrapped numbers; they become zero, as in a column of byte forms.
  if (block.selection != nullptr) block.selection->for_each_unset([out](size_t row) { out[row] = 0; });
  return Column(ScaledDecimalArray(PrimitiveArray<int64_t>(results.freeze(), block.validity), operation.scale));
}

Result<Column> compute_wide(auto operation, auto left, auto right, const Block& block) {
  return build_decimal_column(block.rows, block.validity, block.selection, [&](MutableBinaryArray& cells, size_t row) {
    __int128 result = 0;
    // The overflow flag can be ignored: operands and factors are 64-bit integers, so a product is
    // at most 2^126 in size and a sum of two scaled operands stays below 2^127.
    operation(left[row], right[row], result);
    cells.push_with(kScaledDecimalBytes, [&](char* out) { return encode_scaled(result, operation.scale, out); });
    return Status();
  });
}

template <class Operation>
Result<Column> compute_scaled(const ScaledRows& left, const ScaledRows& right, const Block& block) {
  const Operation operation(left.scale(), right.scale());
  // The nested visits compile the loops separately for each pairing of column and constant, so no
  // row has to test which it reads. If the narrow attempt gives nothing, the wide one starts again
  // from the first row.
  return left.visit([&](auto a) {
    return right.visit([&](auto b) -> Result<Column> {
      if (std::optional<Column> narrow = compute_narrow(operation, a, b, block)) return *std::move(narrow);
      return compute_wide(operation, a, b, block);
    });
  });
}

struct ArithmeticOperator {
  std::string_view tag;
  std::string_view signature;
  // Serves row mode, and block mode where the scaled way is not open.
  Result<Decimal> (*exact)(Decimal, Decimal, Scope&);
  /// Null for division, whose results have no common scale.
  Result<Column> (*scaled)(const ScaledRows&, const ScaledRows&, const Block&);
};

Result<Column> vectorized_eval_binary_numeric(const ScalarNode& left, const ArithmeticOperator& op,
                                              const ScalarNode& right, const ScalarExecState& state,
                                              Selection selection) {
  const Operands operands =
      TRY(resolve_operands({left, ColumnType::DECIMAL}, {right, ColumnType::DECIMAL}, state, selection));
  // Must come before the operands are read below, since both readers dereference a constant's
  // value. Both operands have been evaluated by now, so their errors are not lost.
  if (operands.has_null_constant()) return Column::from_value(ColumnType::DECIMAL, std::nullopt, operands.rows());
  const Block block{operands.rows(), operands.validity(), selection};

  // Division skips the decoding altogether. For the others, one operand that has no scaled form
  // sends the whole block to the Decimals below.
  if (const auto a = op.scaled != nullptr ? ScaledRows::of(operands.left) : std::nullopt) {
    if (const auto b = ScaledRows::of(operands.right)) return op.scaled(*a, *b, block);
  }
  const DecimalRows a(operands.left);
  const DecimalRows b(operands.right);
  // `exact` is called only for valid and selected rows, so the others can neither fail nor read an
  // empty cell.
  return compute_decimal_column(block.rows, block.validity, selection,
                                [&](size_t row, Scope& scope) { return op.exact(a[row], b[row], scope); });
}

class DecimalArithmetic final : public OperatorFamily<DecimalArithmetic, ArithmeticOperator> {
 public:
  static constexpr auto fields() { return std::tuple{field("input", &DecimalArithmetic::input_)}; }

  using OperatorFamily::OperatorFamily;

  ColumnType typ() const override { return ColumnType::DECIMAL; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    const auto operands = TRY(eval_numeric_operands(input_, state));
    if (!operands) return std::nullopt;
    // The operands already live in the state's scope, and the result is computed there as well.
    return MatValue(TRY(member_->exact(operands->first, operands->second, state.scope())).to_value());
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override {
    const ScalarNode& left = *checked_at(input_, 0);
    return vectorized_eval_binary_numeric(left, *member_, *checked_at(input_, 1), state, selection);
  }
};

// Nodes keep a pointer to their entry, which the static lifetime of this table allows.
constexpr ArithmeticOperator kOperators[] = {
    {"DecimalPlus", "+(numeric,numeric)", Decimal::add, compute_scaled<ScaledSum<false>>},
    {"DecimalSub", "-(numeric,numeric)", Decimal::sub, compute_scaled<ScaledSum<true>>},
    {"DecimalMul", "*(numeric,numeric)", Decimal::mul, compute_scaled<ScaledProduct>},
    {"DecimalDiv", "/(numeric,numeric)", Decimal::div, nullptr},
};

}  // namespace

void register_numeric_arithmetic() { DecimalArithmetic::add_members(kOperators); }

}  // namespace velmora
