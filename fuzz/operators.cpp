#include "operators.h"

#include <map>

#include "base/panic_location.h"
#include "scalar/scalar_func.h"
#include "support/exprs.h"

namespace velmora::fuzz {
namespace {

using enum ColumnType;

const std::map<std::string_view, ColumnType> kSqlTypes = {
    {"bool", BOOL},
    {"int2", INT2},
    {"int4", INT4},
    {"int8", INT8},
    {"float4", FLOAT4},
    {"float8", FLOAT8},
    {"numeric", DECIMAL},
    {"date", DATE},
    {"time", TIME},
    {"timestamp", TIMESTAMP},
    {"timestamptz", TIMESTAMPTZ},
    {"interval", INTERVAL},
};

/// Those of "<(int2,int4)". Every other type name is one of the names of text.
std::vector<ColumnType> argument_types(std::string_view signature) {
  std::vector<ColumnType> types;
  for (size_t begin = signature.rfind('(') + 1; begin < signature.size();) {
    const size_t end = signature.find_first_of(",)", begin);
    const auto known = kSqlTypes.find(signature.substr(begin, end - begin));
    types.push_back(known == kSqlTypes.end() ? BINARY : known->second);
    begin = end + 1;
  }
  return types;
}

/// Null if the function refuses these arguments, which some do with a panic.
Expr construct(std::string_view signature, const ExprList& arguments) try {
  const auto named = kSqlTypes.find(signature.substr(0, signature.rfind('(')));  // a cast is named after its result
  for (const ColumnType result : {named == kSqlTypes.end() ? BOOL : named->second, DECIMAL, BINARY}) {
    if (Expr expr = (*ScalarFunc::find(signature))(arguments, result, "utf8mb4_general_ci")) return expr;
  }
  return nullptr;
} catch (const PanicException&) {
  return nullptr;
}

}  // namespace

std::vector<OperatorCall> operator_calls() {
  register_scalar_nodes();
  std::vector<OperatorCall> calls;
  for (const std::string_view signature : ScalarFunc::signatures()) {
    const std::vector<ColumnType> input = argument_types(signature);
    ExprList columns;
    for (const ColumnType type : input) columns.push_back(test::parse_expr(test::col(columns.size() + 1, type)));

    if (Expr expr = construct(signature, columns)) calls.push_back({input, std::move(expr)});
  }
  return calls;
}

}  // namespace velmora::fuzz
