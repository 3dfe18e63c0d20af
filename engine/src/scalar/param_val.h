// The values of statement parameters and external parameters.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "column/column.h"
#include "scalar/constant.h"

namespace velmora {

/// Either VALUE, one value for all rows, or COLUMN, one value per row of the input, which a nested-loop join binds
/// when it runs a batch of outer rows at once.
class ParamVal {
 public:
  ParamVal() = default;
  explicit ParamVal(Constant value) : held_(std::move(value)) {}
  explicit ParamVal(Column column) : held_(std::move(column)) {}

  /// Exactly one of the two is not null.
  const Constant* constant() const { return std::get_if<Constant>(&held_); }
  const Column* column() const { return std::get_if<Column>(&held_); }

 private:
  std::variant<Constant, Column> held_;
};

/// The position is the parameter's id. An absent entry has not been given a value, which is not the same as NULL.
using ParamList = std::vector<std::optional<ParamVal>>;

/// {"VALUE":{"val":{"INT4":5},"typ":"INT4"}}. Reading or writing a COLUMN panics, as it does for any column.
template <>
struct json::Codec<ParamVal> {
  static Status read(const json::Value& in, ParamVal& out);
  static void write(Writer& out, const ParamVal& param);
};

}  // namespace velmora
