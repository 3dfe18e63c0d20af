// Expressions as the JSON text that plans carry:
//
//   and_({op("LTi4i4", {col(1), i4(10)}), is_not_null(col(2, ColumnType::BINARY))})
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/panic.h"
#include "scalar/catalog.h"
#include "scalar/scalar.h"

namespace velmora::test {

using JsonList = std::vector<std::string>;

// The items are joined as they are, without quoting, so each must already be JSON text. No items
// give "[]".
inline std::string json_array(const JsonList& items) { return fmt::format("[{}]", fmt::join(items, ",")); }

/// The node that a text describes.
inline Expr parse_expr(std::string_view text) {
  // Runs before each parse, so that no test needs a setup step of its own.
  register_scalar_nodes();
  return unwrap(json::from_string<Expr>(text));
}

// Column references. Attribute numbers count from 1.

inline std::string variable(std::string_view varno, uint64_t attrno, ColumnType type) {
  // Only the attribute number is written bare; the type and varno are JSON strings.
  return fmt::format(R"({{"type":"Variable","ty":"{}","varno":"{}","attrno":{}}})", type, varno, attrno);
}
/// A column of the only input, or of the inner side of a join.
inline std::string col(uint64_t attrno, ColumnType type = ColumnType::INT4) {
  return variable("InnerVar", attrno, type);
}
// A column of the outer side of a join. Aggregation::state also reads the output of a partial
// stage through it.
inline std::string outer_col(uint64_t attrno, ColumnType type = ColumnType::INT4) {
  return variable("OuterVar", attrno, type);
}

// Constants.

inline std::string constant_fields(const std::optional<Value>& value, ColumnType type) {
  // Leaves out the enclosing braces, because a Constant node and a parameter value both embed
  // these two members. The type is a member of its own, so a NULL still carries one.
  return fmt::format(R"("val":{},"typ":"{}")", json::to_string(MatValue::from_value(value)), type);
}
inline std::string constant(const std::optional<Value>& value, ColumnType type) {
  return fmt::format(R"({{"type":"Constant",{}}})", constant_fields(value, type));
}
// Takes the type from the value and so cannot express a NULL; null_of does that with an explicit
// type.
inline std::string constant(const Value& value) { return constant(value, value.type()); }
template <ColumnType Type>
std::string constant(Native<Type> value) {
  return constant(Value::of<Type>(value));
}
inline std::string null_of(ColumnType type) { return constant(std::nullopt, type); }
// The name of the helper picks the column type, so a plain 1 becomes INT2, INT4 or INT8 as the
// test chooses.
inline std::string boolean(bool value) { return constant<ColumnType::BOOL>(value); }
inline std::string i2(int16_t value) { return constant<ColumnType::INT2>(value); }
inline std::string i4(int32_t value) { return constant<ColumnType::INT4>(value); }
inline std::string i8(int64_t value) { return constant<ColumnType::INT8>(value); }
inline std::string f4(float value) { return constant<ColumnType::FLOAT4>(value); }
inline std::string f8(double value) { return constant<ColumnType::FLOAT8>(value); }
inline std::string text(std::string_view value) { return constant<ColumnType::BINARY>(value); }

// Parameters.

inline std::string param(uint32_t id, ColumnType type = ColumnType::INT4, bool external = false) {
  // fmt prints a bool as true or false, which is also its JSON spelling.
  return fmt::format(R"({{"type":"Parameter","external":{},"paramid":{},"typ":"{}"}})", external, id, type);
}
inline std::string extern_param(uint32_t id, ColumnType type = ColumnType::INT4) { return param(id, type, true); }

/// An entry of a parameter list.
inline std::string param_value(const std::optional<Value>& value, ColumnType type) {
  // Doubled braces print as one, so the result is an object whose single member VALUE is itself an
  // object with "val" and "typ".
  return fmt::format(R"({{"VALUE":{{{}}}}})", constant_fields(value, type));
}
inline std::string param_value(const Value& value) { return param_value(value, value.type()); }

// Nodes with operands.

/// A comparison, arithmetic operator or cast over fixed-width types.
inline std::string op(std::string_view tag, const JsonList& inputs) {
  // The member is "inputs" here but "input" in call(), so the two helpers are not interchangeable
  // for a tag.
  return fmt::format(R"({{"type":"{}","inputs":{}}})", tag, json_array(inputs));
}

/// Any other kind, whose operands stand under "input". `fields` are its other members, such as R"("dtk":"DtkYear")".
inline std::string call(std::string_view tag, const JsonList& input, std::string_view fields = "") {
  // Adds the comma before `fields` itself, and only if there are any, as a trailing comma would
  // not be valid JSON. Callers pass the members without a leading comma.
  return fmt::format(R"({{"type":"{}","input":{}{}{}}})", tag, json_array(input), fields.empty() ? "" : ",", fields);
}

// The underscores are needed because and, or and not are operator tokens in C++.
inline std::string and_(const JsonList& input) { return call("ScalarBool", input, R"("ty":"AND")"); }
inline std::string or_(const JsonList& input) { return call("ScalarBool", input, R"("ty":"OR")"); }
inline std::string not_(const std::string& operand) { return call("ScalarBool", {operand}, R"("ty":"NOT")"); }
inline std::string coalesce(const JsonList& input) { return call("ScalarCoalesce", input); }

inline std::string null_test(bool test_isnull, const std::string& operand) {
  // The single operand is still written as a list.
  return fmt::format(R"({{"type":"ScalarNullTest","test_isnull":{},"input":[{}]}})", test_isnull, operand);
}
inline std::string is_null(const std::string& operand) { return null_test(true, operand); }
inline std::string is_not_null(const std::string& operand) { return null_test(false, operand); }

/// Condition, result, condition, result, and optionally the ELSE operand.
inline std::string case_when(ColumnType type, const JsonList& input) {
  // `type` is written as the "ty" of the whole expression. Five operands are two pairs and an
  // ELSE, four are two pairs without one.
  return call("CaseWhenExpr", input, fmt::format(R"("ty":"{}")", type));
}

inline std::string date_part(std::string_view token, const std::string& operand) {
  return call("DatePart", {operand}, fmt::format(R"("dtk":"{}")", token));
}

// `split` is only a view, so text other than a literal must outlive the options.
struct AggrefOptions {
  std::string_view split = "Simple";
  bool distinct = false;
  std::vector<std::optional<std::string>> input_collation;
};

inline std::string aggref(std::string_view signature, uint64_t aggno, ColumnType type, const JsonList& arguments = {},
                          const AggrefOptions& options = {}) {
  // The type is not derived from the signature, so the caller must give a matching one:
  // Aggregation, for instance, pairs "sum(int4)" with INT8. Location and distinct_rows are fixed
  // at 0, and the arguments stand under "children".
  return fmt::format(R"({{"type":"ScalarAggref","signature":"{}","aggno":{},"split":"{}","typ":"{}","location":0,)"
                     R"("distinct":{},"distinct_rows":0,"input_collation":{},"children":{}}})",
                     signature, aggno, options.split, type, options.distinct, json::to_string(options.input_collation),
                     json_array(arguments));
}

}  // namespace velmora::test
