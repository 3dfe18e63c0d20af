/*
 * Turns a kernel into a kind of expression node. add_operator stores the tag, signature and kernel
 * in a Definition that lives as long as the program, and registers it with OperatorNode. A node
 * then reads its result type, its operand count and its computation from that definition, and
 * hands evaluation to the kernel functions for one or two operands.
 */
#include "scalar/fixed_width/operator_node.h"

#include <fmt/format.h>

#include <deque>

#include "base/panic.h"
#include "scalar/kernel/operator_family.h"

namespace velmora {
namespace {

struct Definition {
  std::string tag;
  std::string signature;
  Kernel kernel;
};

class OperatorNode final : public OperatorFamily<OperatorNode, Definition> {
 public:
  using OperatorFamily::OperatorFamily;
  static constexpr auto fields() { return std::tuple{field("inputs", &OperatorNode::input_)}; }

  ColumnType typ() const override { return kernel().result_type; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    // Has to come before input_ is indexed, since the number of inputs must match the kernel's
    // operands.
    TRY(require_operands(arity()));
    return arity() == 1 ? eval_unary(kernel(), *input_[0], state)
                        : eval_binary(kernel(), *input_[0], *input_[1], state);
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override {
    TRY(require_operands(arity()));
    return arity() == 1 ? vectorized_eval_unary(kernel(), *input_[0], state)
                        : vectorized_eval_binary(kernel(), *input_[0], *input_[1], state);
  }

 private:
  const Kernel& kernel() const { return member_->kernel; }
  size_t arity() const { return kernel().operand_types.size(); }
};

struct Spelling {
  std::string_view tag_word;
  std::string_view sql_name;
};

// Panics on a type without a spelling, BOOL among them. Comparisons can still return BOOL, because
// signature_of spells only the operands.
Spelling spelling_of(ColumnType type) {
  using enum ColumnType;
  switch (type) {
    case INT2: return {"i2", "int2"};
    case INT4: return {"i4", "int4"};
    case INT8: return {"i8", "int8"};
    case FLOAT4: return {"f4", "float4"};
    case FLOAT8: return {"f8", "float8"};
    case DATE: return {"Date", "date"};
    case TIME: return {"Time", "time"};
    case TIMESTAMP: return {"Timestamp", "timestamp"};
    case TIMESTAMPTZ: return {"TimestampTz", "timestamptz"};
    case INTERVAL: return {"Interval", "interval"};
    default: panic_unreachable();
  }
}

}  // namespace

void add_operator(std::string tag, std::string signature, Kernel kernel) {
  static std::deque<Definition> definitions;  // nodes point at them, so they must not move
  // Takes no lock. The registrations are safe from each other because register_scalar_nodes runs
  // them one after another inside its call_once.
  definitions.push_back({std::move(tag), std::move(signature), std::move(kernel)});
  OperatorNode::add_members({&definitions.back(), 1});
}

std::string_view tag_word(ColumnType type) { return spelling_of(type).tag_word; }

std::string_view sql_name(ColumnType type) { return spelling_of(type).sql_name; }

// A cast passes its result type as the name, so INT2 to FLOAT8 gives "float8(int2)".
std::string signature_of(std::string_view name, const Kernel& kernel) {
  std::vector<std::string_view> names(kernel.operand_types.size());
  std::ranges::transform(kernel.operand_types, names.begin(), sql_name);
  return fmt::format("{}({})", name, fmt::join(names, ","));
}

}  // namespace velmora
