/*
 * Runs a kernel over single values in row mode and over columns in block mode. Both modes deal
 * with NULL operands first, then the kernel's null rule, then its failures in list order, and only
 * then use the function's result. Row mode stops at the first of these that applies. Block mode
 * computes each step for whole groups of rows, NULL ones included, and uses the validity bitmap to
 * decide which rows count. The functions at the end evaluate the operand nodes and pass the
 * results on.
 */
#include "scalar/kernel/kernel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/panic.h"
#include "scalar/kernel/operands.h"

namespace velmora {
namespace {

// The argument classes index their arrays by operand position without a check. A kernel with three
// operands would need a larger number here and a third entry in the pointer lists of `call` and
// `run`.
constexpr size_t kMaxOperands = 2;

/// As `visit_native`, for the types whose columns are arrays of their values.
template <class Out = void, class Visitor>
Out visit_fixed_width(ColumnType type, Visitor visitor) {
  return visit_native(type, [&]<class T>() -> Out {
    // Booleans are stored as bitmaps and strings vary in length, so neither can be read as an
    // array of T. A BOOL result has to be handled before this is called.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string_view>) {
      panic_unreachable();
    } else {
      return visitor.template operator()<T>();
    }
  });
}

/// The operands of one call in row mode.
class RowArguments {
 public:
  // No value may be NULL, since each is dereferenced here. Kernel::apply returns early on a NULL
  // to ensure that.
  RowArguments(std::span<const std::optional<MatValue>> values, std::span<const ColumnType> types) {
    for (size_t i = 0; i < types.size(); ++i) {
      visit_fixed_width(types[i], [&]<class T>() {
        const T element = values[i]->as_value().unwrap<T>(types[i]);
        std::memcpy(elements_[i], &element, sizeof element);
      });
    }
  }

  template <class T>
  T call(ElementFunction function) const {
    // With one operand the second pointer leads to bytes that were never set, so a function must
    // read no more operands than its kernel declares.
    const void* const arguments[] = {elements_[0], elements_[1]};
    T result{};
    function.row(arguments, &result);
    return result;
  }

 private:
  std::byte elements_[kMaxOperands][sizeof(MonthDayNano)];
};

/// The operands of one call in block mode, as whole groups. Columns are read in place, except for the rows after the
/// last whole group, which are padded to one.
class BlockArguments {
 public:
  explicit BlockArguments(size_t rows) : rows_(rows) {}
  // whole_ may point into this object's own spare_, so a copy would keep pointing into the
  // original.
  BlockArguments(const BlockArguments&) = delete;
  BlockArguments& operator=(const BlockArguments&) = delete;

  // The column must have exactly rows_ rows and must outlive this object, because its whole groups
  // are not copied.
  void set_column(size_t position, const Column& column, ColumnType type) {
    visit_fixed_width(type, [&]<class T>() {
      const auto bytes = std::as_bytes(column.as_primitive<T>().values());
      whole_[position] = {bytes.data(), kGroupRows * sizeof(T)};
      // With groups of 64, 150 INT4 rows make two whole groups and a rest of 22 rows, so the last
      // 88 bytes are copied. The zeros after them give the padding defined contents, and its
      // results are cut off later.
      if (const size_t rest = rows_ % kGroupRows * sizeof(T); rest != 0) {
        std::memset(spare_[position], 0, kGroupRows * sizeof(T));
        std::memcpy(spare_[position], bytes.last(rest).data(), rest);
      }
    });
  }

  void set_value(size_t position, const Value& value, ColumnType type) {
    visit_fixed_width(type, [&]<class T>() {
      const T element = value.unwrap<T>(type);
      for (size_t row = 0; row < kGroupRows; ++row)
        std::memcpy(spare_[position] + row * sizeof(T), &element, sizeof(T));
    });
    // A step of 0 bytes makes each group read the same copies again, so a constant needs one group
    // of memory however many rows there are.
    whole_[position] = {spare_[position], 0};
  }

  // The function writes one 64-bit word per group, and the bitmap's length of rows_ leaves out the
  // padding's bits.
  Bitmap bits(ElementFunction function) const { return {run<uint64_t>(function, 1).freeze(), rows_}; }

  template <class T>
  Buffer<T> values(ElementFunction function) const {
    MutableBuffer<T> results = run<T>(function, kGroupRows);
    results.truncate(rows_);
    return results.freeze();
  }

 private:
  template <class T>
  MutableBuffer<T> run(ElementFunction function, size_t results_per_group) const {
    const size_t whole_groups = rows_ / kGroupRows;
    // Room is made for whole groups, as the loop writes no partial one. For 150 rows that is 3
    // groups or 192 values, which `values` then truncates to 150.
    MutableBuffer<T> results(words_for_bits(rows_) * results_per_group);
    function.loop(whole_, whole_groups, results.data());
    if (rows_ % kGroupRows != 0) {
      // Right for both kinds of operand: spare_ holds a column's padded rest or a constant's
      // copies. The results go directly after those of the whole groups.
      const Groups padded[] = {{spare_[0]}, {spare_[1]}};
      function.loop(padded, 1, results.data() + whole_groups * results_per_group);
    }
    return results;
  }

  size_t rows_;
  Groups whole_[kMaxOperands];
  // A constant's copies, or a column's padded group.
  alignas(64) std::byte spare_[kMaxOperands][kGroupRows * sizeof(MonthDayNano)];
};

Result<Column> apply_to_block(const Kernel& kernel, const BlockArguments& arguments, Validity validity) {
  if (kernel.null_rule) {
    const Bitmap nulled = arguments.bits(kernel.null_rule->condition);
    // No validity means that every row is valid, so the nulled rows alone then decide it.
    // Otherwise they are taken away: validity 1011 with nulled 0010 leaves 1001.
    if (nulled.set_bits() != 0) validity = validity ? and_not(*validity, nulled) : ~nulled;
  }
  for (const Kernel::Failure& failure : kernel.failures) {
    const Bitmap failed = arguments.bits(failure.condition);
    // The condition was also computed for NULL rows, whose stored bytes mean nothing, so a failed
    // bit counts only where the row is valid. The null rule has to be applied before this, or a
    // row that it nulls could still fail. With several failures the first in the list wins, not
    // the one on the earliest row.
    if (failed.set_bits() != 0 && (!validity || (failed & *validity).set_bits() != 0)) return fail(failure.error());
  }

  if (kernel.result_type == ColumnType::BOOL) {
    BooleanArray array(arguments.bits(kernel.function), std::move(validity));
    return Result<Column>(std::in_place, ColumnType::BOOL, std::move(array));
  }
  return visit_fixed_width<Result<Column>>(kernel.result_type, [&]<class T>() {
    Array<T> array(arguments.values<T>(kernel.function), std::move(validity));
    return Result<Column>(std::in_place, kernel.result_type, std::move(array));
  });
}

}  // namespace

Kernel::Kernel(ElementFunction compute, ColumnType result, std::initializer_list<ColumnType> operands)
    : operand_types(operands), result_type(result), function(compute) {}

Result<std::optional<MatValue>> Kernel::apply(std::span<const std::optional<MatValue>> values) const {
  if (std::ranges::any_of(values, [](const auto& value) { return !value; })) return std::nullopt;
  const RowArguments arguments(values, operand_types);
  // A rule that is off in row mode lets the function's own result stand, so a float divided by
  // zero gives infinity or NaN here but NULL in a block.
  if (null_rule && null_rule->in_row_mode && arguments.call<bool>(null_rule->condition)) return std::nullopt;
  for (const Failure& failure : failures) {
    if (arguments.call<bool>(failure.condition)) return fail(failure.error());
  }
  // Uses visit_native because the result, unlike the operands, may be BOOL.
  return visit_native(result_type,
                      [&]<class T>() { return MatValue(Value(result_type, arguments.call<T>(function))); });
}

Result<Column> Kernel::apply(const Column& column) const {
  BlockArguments arguments(column.len());
  arguments.set_column(0, column, operand_types[0]);
  return apply_to_block(*this, arguments, column.validity());
}

Result<Column> Kernel::apply_binary(const Operands& operands) const {
  const std::array sides = {&operands.left, &operands.right};

  BlockArguments arguments(operands.rows());
  // Columns are bound before the check for a NULL constant, so as_primitive sees the column even
  // when the answer will be all NULL. Constants are bound after it, because a NULL one has no
  // value to dereference.
  for (size_t i = 0; i < sides.size(); ++i) {
    if (!sides[i]->is_constant()) arguments.set_column(i, sides[i]->column(), operand_types[i]);
  }
  if (operands.has_null_constant()) return Column::from_value(result_type, std::nullopt, operands.rows());
  for (size_t i = 0; i < sides.size(); ++i) {
    if (sides[i]->is_constant()) arguments.set_value(i, *sides[i]->value(), operand_types[i]);
  }
  return apply_to_block(*this, arguments, operands.validity());
}

Result<std::optional<MatValue>> eval_unary(const Kernel& kernel, const ScalarNode& operand,
                                           const ScalarExecState& state) {
  const std::optional<MatValue> value = TRY(operand.eval(state));
  return kernel.apply({&value, 1});
}

Result<std::optional<MatValue>> eval_binary(const Kernel& kernel, const ScalarNode& left, const ScalarNode& right,
                                            const ScalarExecState& state) {
  // Both sides are evaluated even if the left is NULL, so an error on the right still surfaces. If
  // both fail, the left error is returned.
  std::array<std::optional<MatValue>, 2> values;
  values[0] = TRY(left.eval(state));
  values[1] = TRY(right.eval(state));
  return kernel.apply(values);
}

Result<Column> vectorized_eval_unary(const Kernel& kernel, const ScalarNode& operand, const ScalarExecState& state) {
  return kernel.apply(TRY(operand.vectorized_eval(state)));
}

Result<Column> vectorized_eval_binary(const Kernel& kernel, const ScalarNode& left, const ScalarNode& right,
                                      const ScalarExecState& state) {
  const auto& types = kernel.operand_types;
  // Each node is paired with the operand type at its position, so the kernel must have two
  // operands.
  const Result<Operands> operands = resolve_operands({left, types[0]}, {right, types[1]}, state, nullptr);
  if (!operands) return fail(operands.error());
  return kernel.apply_binary(*operands);
}

}  // namespace velmora
