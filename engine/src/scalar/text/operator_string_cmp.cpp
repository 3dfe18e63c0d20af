/*
 * Implements the listed comparisons with one node class, whose table entry supplies the relation
 * and whose collation supplies the order. By row, both operands are evaluated and compared
 * directly. By block, NULL constants are settled first, `resolve_operands` then yields each side
 * as a constant or a column, and `compare` picks the kernel for that combination. `collation_` is
 * derived from the name by the constructor or `after_read`, and evaluation checks it before use.
 */
#include "scalar/text/operator_string_cmp.h"

#include "scalar/kernel/operands.h"
#include "scalar/kernel/operator_family.h"
#include "scalar/scalar_state.h"
#include "scalar/text/string_utils.h"

namespace velmora {
namespace {

class TextComparison final : public OperatorFamily<TextComparison, ComparisonOperator> {
 public:
  static constexpr auto fields() {
    return std::tuple{field("input", &TextComparison::input_), field("typ", &TextComparison::typ_),
                      field("collation", &TextComparison::collation_name_)};
  }

  explicit TextComparison(const ComparisonOperator& member) : OperatorFamily(member) {}
  TextComparison(const ComparisonOperator& member, ExprList input, ColumnType typ, const std::string& collation)
      : OperatorFamily(member, std::move(input)),
        typ_(typ),
        collation_name_(collation),
        collation_(Collation::get_collation(collation)) {}

  // The fields carry only the name of the collation, so the pointer must be looked up again after
  // a read. An unknown name leaves it null and does not fail the read.
  Status after_read() {
    collation_ = Collation::get_collation(collation_name_);
    return {};
  }

  ColumnType typ() const override { return typ_; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    TRY(require_operands(2));
    const std::optional<MatValue> left = TRY(input_[0]->eval(state));
    const std::optional<MatValue> right = TRY(input_[1]->eval(state));
    // Both operands are evaluated before either is tested, so an error in the second surfaces even
    // when the first is NULL. A NULL also returns before the collation check: by row, an unknown
    // collation fails only for two non-NULL texts.
    if (!left || !right) return std::nullopt;
    const std::string_view a = TRY(text_of(left->as_value()));
    const std::string_view b = TRY(text_of(right->as_value()));
    if (collation_ == nullptr) return internal_error("invalid  collation:  {}", collation_name_);
    // `<=> 0` turns the sign of `compare` into an ordering: a negative result is less, for which
    // LT, LE and NE hold.
    return MatValue::of<ColumnType::BOOL>(holds(member_->relation, collation_->compare(a, b) <=> 0));
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection selection) const override {
    if (collation_ == nullptr) return internal_error("Invalid collation {}", collation_name_);
    // Must precede `first_constant_is_null`, which takes the first two children without a check.
    TRY(require_operands(2));
    if (TRY(first_constant_is_null(state)))
      return Column::from_value(ColumnType::BOOL, std::nullopt, TRY(state.tuples()));
    const Operands operands =
        TRY(resolve_operands({*input_[0], ColumnType::BINARY}, {*input_[1], ColumnType::BINARY}, state, selection));
    // Catches what the earlier test passes over: for 'a' = NULL the first constant is 'a', so the
    // NULL shows up only here.
    if (operands.has_null_constant()) return Column::from_value(ColumnType::BOOL, std::nullopt, operands.rows());
    return Column(ColumnType::BOOL, TRY(compare(operands.left, operands.right, selection)));
  }

 private:
  Result<std::string_view> text_of(const Value& value) const {
    if (value.type() != ColumnType::BINARY) return internal_error("{}'s arguments should be SLICE.", tag());
    return value.unwrap_binary();
  }

  /// Such a NULL spares the other operand. Fails if the constant is no text.
  Result<bool> first_constant_is_null(const ScalarExecState& state) const {
    // Returns at the first constant and leaves a second one unread. A column on the left is
    // skipped, so col = NULL is settled here.
    for (const Expr& operand : children().first(2)) {
      if (!operand->is_constant(state)) continue;
      const std::optional<MatValue> value = TRY(operand->eval(state));
      if (value) TRY(text_of(value->as_value()));
      return !value;
    }
    return false;
  }

  // Needs a collation and no NULL constant, since it dereferences both; the caller has checked
  // this.
  Result<BooleanArray> compare(const Operand& left, const Operand& right, Selection selection) const {
    const Relation relation = member_->relation;
    if (left.is_constant()) {
      // The constant stays on the left, so the relation is passed on unmirrored: 'a' < col asks
      // for LT, not GT.
      return compare_scalar_op(TRY(text_of(*left.value())), right.column().as_binary(), relation, *collation_,
                               selection);
    }
    const BinaryArray& texts = left.column().as_binary();
    if (right.is_constant())
      return compare_op_scalar(texts, TRY(text_of(*right.value())), relation, *collation_, selection);
    return compare_op(texts, right.column().as_binary(), relation, *collation_, selection);
  }

  ColumnType typ_ = ColumnType::BOOL;
  std::string collation_name_;
  const Collation* collation_ = nullptr;  // An unknown name is reported only on evaluation.
};

// Evaluation takes nothing but the relation from an entry to decide a row.
constexpr ComparisonOperator kOperators[] = {
    {"TextLT", "<(text,text)", Relation::LT},           {"TextLE", "<=(text,text)", Relation::LE},
    {"TextGE", ">=(text,text)", Relation::GE},          {"TextGT", ">(text,text)", Relation::GT},
    {"TextEqr", "=(text,text)", Relation::EQ},          {"TextNEq", "<>(text,text)", Relation::NE},
    {"BpcharLT", "<(bpchar,bpchar)", Relation::LT},     {"BpcharLE", "<=(bpchar,bpchar)", Relation::LE},
    {"BpcharGE", ">=(bpchar,bpchar)", Relation::GE},    {"BpcharGT", ">(bpchar,bpchar)", Relation::GT},
    {"BpcharEq", "=(bpchar,bpchar)", Relation::EQ},     {"BpcharNEq", "<>(bpchar,bpchar)", Relation::NE},
    {"VarcharLT", "<(varchar,varchar)", Relation::LT},  {"VarcharLE", "<=(varchar,varchar)", Relation::LE},
    {"VarcharGE", ">=(varchar,varchar)", Relation::GE}, {"VarcharGT", ">(varchar,varchar)", Relation::GT},
    {"VarcharEqr", "=(varchar,varchar)", Relation::EQ}, {"VarcharNEq", "<>(varchar,varchar)", Relation::NE},
};

}  // namespace

void register_text_comparisons() { TextComparison::add_members(kOperators); }

}  // namespace velmora
