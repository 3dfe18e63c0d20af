// The frame of all operators over fixed-width types. An operator supplies small functions of its operands' elements
// (kernel/loops.h compiles them), and the frame does the rest in both modes: operand shapes and types, NULLs, failures.
//
// Block mode computes every slot, NULL or not, so element functions must be defined for every input. What has no result
// is stated apart, as conditions that the frame lays over the validity. It reads no selection and hands none on.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "scalar/scalar.h"

namespace velmora {

/// Loops take this many rows at a time, which is one word of a bitmap.
inline constexpr size_t kGroupRows = kWordBits;

/// One argument of a loop. A constant is one group of copies with a stride of 0, so one loop serves every shape.
struct Groups {
  const std::byte* first = nullptr;
  size_t stride = 0;
};

/// A function of one or two elements with its types erased.
struct ElementFunction {
  void (*row)(const void* const* arguments, void* result) = nullptr;
  /// Writes `count` groups of results; of a function that gives bool, one word for each group.
  void (*loop)(const Groups* arguments, size_t count, void* results) = nullptr;
};

struct Operands;

struct Kernel {
  /// Ends the evaluation if it holds in a row that is not NULL.
  struct Failure {
    ElementFunction condition;
    /// May panic instead of returning.
    Error (*error)();
  };

  /// Makes a row NULL.
  struct NullRule {
    ElementFunction condition;
    bool in_row_mode;
  };

  Kernel(ElementFunction compute, ColumnType result, std::initializer_list<ColumnType> operands);

  /// NULL if any operand is. Otherwise panics unless each is of exactly its type.
  Result<std::optional<MatValue>> apply(std::span<const std::optional<MatValue>> values) const;
  /// A kernel of one operand over a column of any type that has the same native type; panics on any other.
  Result<Column> apply(const Column& column) const;
  /// The same for a kernel of two operands.
  Result<Column> apply_binary(const Operands& operands) const;

  std::vector<ColumnType> operand_types;
  ColumnType result_type;
  ElementFunction function;
  std::optional<NullRule> null_rule;
  /// Tested in this order.
  std::vector<Failure> failures;
};

Result<std::optional<MatValue>> eval_unary(const Kernel& kernel, const ScalarNode& operand,
                                           const ScalarExecState& state);
Result<std::optional<MatValue>> eval_binary(const Kernel& kernel, const ScalarNode& left, const ScalarNode& right,
                                            const ScalarExecState& state);

Result<Column> vectorized_eval_unary(const Kernel& kernel, const ScalarNode& operand, const ScalarExecState& state);
/// Serves comparisons, arithmetic and division alike.
Result<Column> vectorized_eval_binary(const Kernel& kernel, const ScalarNode& left, const ScalarNode& right,
                                      const ScalarExecState& state);

}  // namespace velmora
