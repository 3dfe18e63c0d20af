// Operators and functions by SQL signature, such as "<(int2,int4)". Plans name nodes by tag; this is the way to build
// one without JSON.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scalar/scalar.h"

namespace velmora {

/// Filled by `register_scalar_nodes`, and read without a lock from then on.
class ScalarFunc {
 public:
  /// Gives null if the arguments do not suit the function.
  using Constructor = std::function<Expr(ExprList children, ColumnType typ, const std::string& collation)>;

  /// Panics if the signature is taken.
  static void add(std::string signature, Constructor constructor);
  /// Null for an unknown signature.
  static const Constructor* find(std::string_view signature);
  /// In ascending byte order.
  static std::vector<std::string_view> signatures();
};

}  // namespace velmora
