// date_part: one field of a TIME, TIMESTAMP or TIMESTAMPTZ, as a FLOAT8.

#include "typ/temporal/date_part.h"

#include <fmt/format.h>

#include <array>

#include "base/panic.h"
#include "scalar/constant.h"
#include "scalar/fixed_width/families.h"
#include "scalar/fixed_width/operator_node.h"
#include "scalar/kernel/loops.h"
#include "scalar/scalar_func.h"

namespace velmora {
namespace {

using enum ColumnType;

bool is_outside_calendar(Timestamp timestamp) { return !timestamp.is_in_calendar(); }
// Holds for whatever value it is given. As a failure condition it therefore fails on the first
// value that is not NULL, while NULL rows are masked out before failures count.
bool always(int64_t) { return true; }
double no_field(int64_t) { return 0; }
Error not_implemented() { return report_err("not yet implemented"); }

// Picks the kernel at compile time. The token is a template argument, so no row pays for a switch
// over the fields.
template <ColumnType Type, DateToken Token>
Kernel field_kernel() {
  if constexpr (Type == TIME && is_time_field(Token)) {
    return make_kernel<time_part<Token>, FLOAT8, Type>();
  } else if constexpr (Type != TIME && is_timestamp_field(Token)) {
    return make_kernel<timestamp_part<Token>, FLOAT8, Type>();
  } else {
    // A field that the type lacks fails only on meeting a value, so it is a kernel like the others.
    Kernel kernel = make_kernel<no_field, FLOAT8, Type>();
    // The failure is checked before the function's result is used, so the 0 from no_field never
    // reaches a caller as a field's value.
    kernel.failures = {{element_function<always>(), not_implemented}};
    return kernel;
  }
}

/// One kernel per token.
template <ColumnType Type>
std::vector<Kernel> field_kernels() {
  // A kernel's position in this vector is its token's number, and find_kernel indexes by that
  // number. The pushes must therefore stay in token order, with no token left out.
  std::vector<Kernel> kernels;
  [&]<size_t... Token>(std::index_sequence<Token...>) {
    (kernels.push_back(field_kernel<Type, DateToken{Token}>()), ...);
  }(std::make_index_sequence<kDateTokenCount>{});
  if (Type == TIME) return kernels;
  // Failures are tried in list order, so the range check goes to the front. A timestamp outside
  // the calendar then reports that it is out of range, even for a field that would otherwise
  // report "not yet implemented".
  for (Kernel& kernel : kernels) {
    kernel.failures.insert(kernel.failures.begin(), {element_function<is_outside_calendar>(), timestamp_out_of_range});
  }
  return kernels;
}

/// Null for a type that has no fields.
const Kernel* find_kernel(ColumnType type, DateToken token) {
  // Built on the first call and kept for the life of the program, so the pointers handed out stay
  // valid.
  static const std::array kKernels = {field_kernels<TIME>(), field_kernels<TIMESTAMP>(), field_kernels<TIMESTAMPTZ>()};
  for (const std::vector<Kernel>& of_type : kKernels) {
    // All kernels in one vector share their operand type, so the entry at the token's place is
    // enough to tell whether the vector belongs to `type`.
    if (const Kernel& kernel = of_type[std::to_underlying(token)]; kernel.operand_types[0] == type) return &kernel;
  }
  return nullptr;
}

// Keeps the token, fixed when the node is built, and one input. The input's type is not stored:
// both evaluation modes look up the kernel by the type they actually meet.
class DatePart final : public ScalarKind<DatePart, ParentNode> {
 public:
  static constexpr std::string_view type_name = "DatePart";
  static constexpr auto fields() {
    return std::tuple{field("input", &DatePart::input_), field("dtk", &DatePart::dtk_)};
  }

  DatePart() = default;
  DatePart(Expr operand, DateToken dtk) : ScalarKind({std::move(operand)}), dtk_(dtk) {}

  /// The children are the field's name, which must be a constant unit word, and the value.
  static Expr try_new(ExprList children, ColumnType typ, const std::string&) {
    // A wrong result type panics. A name that is not a constant, is NULL, is not BINARY or is no
    // known unit word gives a null Expr instead, and the children are then left unmoved.
    check(typ == FLOAT8, "assertion failed: date_part gives FLOAT8, not {}", typ);
    const Constant* name = children.size() >= 2 ? children[0]->as<Constant>() : nullptr;
    const std::optional<Value> word = name != nullptr ? name->value() : std::nullopt;
    if (!word || word->type() != BINARY) return nullptr;
    const std::optional<DateToken> token = date_token_from_str(word->unwrap_binary());
    return token ? std::make_shared<DatePart>(std::move(children[1]), *token) : nullptr;
  }

  ColumnType typ() const override { return FLOAT8; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    TRY(require_operands(1));
    const std::optional<MatValue> value = TRY(input_[0]->eval(state));
    // A NULL carries no type to look up, so it must return before find_kernel. The result is NULL
    // even for a field that the type lacks.
    if (!value) return std::nullopt;
    if (const Kernel* kernel = find_kernel(value->type(), dtk_)) return kernel->apply({&value, 1});
    return internal_error("Get date part of {} unimplemented", value->debug_string());
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override {
    TRY(require_operands(1));
    const Column column = TRY(input_[0]->vectorized_eval(state));
    if (const Kernel* kernel = find_kernel(column.atttype(), dtk_)) return kernel->apply(column);
    return internal_error("Get date part of column type {} unimplemented", column.atttype());
  }

 private:
  DateToken dtk_ = DateToken::DtkYear;
};

}  // namespace

void register_date_part() {
  ScalarNode::registry().add<DatePart>();
  // One factory serves all three signatures, such as date_part(text,timestamp), because the kernel
  // is chosen only at evaluation.
  for (const ColumnType type : {TIMESTAMP, TIMESTAMPTZ, TIME}) {
    ScalarFunc::add(fmt::format("date_part(text,{})", sql_name(type)), DatePart::try_new);
  }
}

}  // namespace velmora
