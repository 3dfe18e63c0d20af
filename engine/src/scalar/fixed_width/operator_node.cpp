#include "scalar/fixed_width/operator_node.h"

#include <fmt/format.h>

#include "base/panic.h"
#include "scalar/scalar_func.h"

namespace velmora {
namespace {

struct Definition {
  std::string tag;
  Kernel kernel;
};

class OperatorNode final : public ParentNode {
 public:
  static constexpr auto fields() { return std::tuple{field("inputs", &OperatorNode::input_)}; }

  explicit OperatorNode(std::shared_ptr<const Definition> definition, ExprList inputs = {})
      : ParentNode(std::move(inputs)), definition_(std::move(definition)) {}

  std::string_view tag() const override { return definition_->tag; }
  void write_fields(json::Writer& out) const override { json::write_fields(out, *this); }
  ColumnType typ() const override { return kernel().result_type; }

  Result<std::optional<MatValue>> eval(const ScalarExecState& state) const override {
    TRY(require_operands(arity()));
    return arity() == 1 ? eval_unary(kernel(), *input_[0], state)
                        : eval_binary(kernel(), *input_[0], *input_[1], state);
  }

  Result<Column> vectorized_eval(const ScalarExecState& state, Selection) const override {
    TRY(require_operands(arity()));
    return arity() == 1 ? vectorized_eval_unary(kernel(), *input_[0], state)
                        : vectorized_eval_binary(kernel(), *input_[0], *input_[1], state);
  }

  bool equal(const ScalarNode& other) const override {
    const auto* same = other.as<OperatorNode>();
    return same != nullptr && same->definition_ == definition_ && json::equal_fields(*this, *same);
  }

 private:
  const Kernel& kernel() const { return definition_->kernel; }
  size_t arity() const { return kernel().operand_types.size(); }

  std::shared_ptr<const Definition> definition_;
};

struct Spelling {
  std::string_view tag_word;
  std::string_view sql_name;
};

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
  const auto definition = std::make_shared<const Definition>(Definition{std::move(tag), std::move(kernel)});
  ScalarNode::registry().add(definition->tag, [definition](const json::Value& in) -> Result<Expr> {
    auto node = std::make_shared<OperatorNode>(definition);
    TRY(json::read_fields(in, *node, definition->tag));
    return node;
  });
  ScalarFunc::add(std::move(signature), [definition](ExprList children, ColumnType, const std::string&) {
    return std::make_shared<OperatorNode>(definition, std::move(children));
  });
}

std::string_view tag_word(ColumnType type) { return spelling_of(type).tag_word; }

std::string_view sql_name(ColumnType type) { return spelling_of(type).sql_name; }

std::string signature_of(std::string_view name, const Kernel& kernel) {
  std::vector<std::string_view> names(kernel.operand_types.size());
  std::ranges::transform(kernel.operand_types, names.begin(), sql_name);
  return fmt::format("{}({})", name, fmt::join(names, ","));
}

}  // namespace velmora
