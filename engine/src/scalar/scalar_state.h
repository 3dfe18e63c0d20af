// What an expression is evaluated against: input rows, parameters, aggregate results and an arena. It borrows all but
// the arena and allocates nothing, so plan nodes build one on the stack wherever they evaluate:
//
//   const ScalarExecState state(SlotColumns{block}, {&exec_params, &extern_params});
#pragma once

#include <optional>
#include <span>
#include <variant>

#include "base/scope.h"
#include "column/datablock.h"
#include "column/sparse_datablock.h"
#include "scalar/param_val.h"

namespace velmora {

/// One block of rows.
struct SlotColumns {
  const DataBlock& block;
};
/// Row i of the outer block beside row i of the inner block.
struct SlotJoinColumns {
  const DataBlock& outer;
  const DataBlock& inner;
};
/// One outer row beside every row of the inner block.
struct SlotSemiAntiColumns {
  const DataBlock& outer;
  size_t outer_row;
  const DataBlock& inner;
};
struct SlotSparseColumns {
  const SparseDataBlock& block;
};
struct SlotJoinSparseColumns {
  const SparseDataBlock& outer;
  const SparseDataBlock& inner;
};
/// No rows: only constants, parameters and aggregate results.
struct SlotDummy {};

using InputSlot = std::variant<SlotColumns, SlotJoinColumns, SlotSemiAntiColumns, SlotSparseColumns,
                               SlotJoinSparseColumns, SlotDummy>;

/// The results of a query's aggregates for one group, for row mode.
struct AggrefValues {
  std::span<const std::optional<Value>> values;
};
/// The results for many groups, one column per aggregate, for block mode.
struct AggrefColumns {
  const DataBlock& block;
};

using AggrefSlot = std::variant<AggrefValues, AggrefColumns>;

/// Null where an expression may use no parameters of that kind.
struct ScalarParams {
  const ParamList* exec = nullptr;
  const ParamList* external = nullptr;
};

/// The accessors fail when the state holds nothing of the kind asked for, and panic on an index that is out of range.
/// Indexes count from 0, and results borrow. One thread at a time.
class ScalarExecState {
 public:
  explicit ScalarExecState(InputSlot input, ScalarParams params = {}, std::optional<AggrefSlot> aggrefs = {})
      : input_(input), params_(params), aggrefs_(aggrefs) {}

  /// The number of input rows.
  Result<size_t> tuples() const;

  /// A column of an input that is not a join.
  Result<const Column*> column(size_t index) const;
  /// A column of one side of a join, or of the only input.
  Result<const Column*> inner_column(size_t index) const;
  Result<const Column*> outer_column(size_t index) const;

  /// Whether the outer side is a single row, which only `outer_var` reads.
  bool has_outer_row() const { return std::holds_alternative<SlotSemiAntiColumns>(input_); }
  Result<std::optional<Value>> outer_var(size_t index) const;

  /// Null for a parameter that has not been given a value.
  Result<const ParamVal*> param(uint32_t id) const;
  Result<const ParamVal*> extern_param(uint32_t id) const;

  /// NULL if the state has no aggregate results.
  Result<std::optional<Value>> aggref(size_t index) const;
  Result<const Column*> aggref_column(size_t index) const;

  /// For temporaries, which die with the state.
  Scope& scope() const { return scope_; }

  /// A state of one row, for expressions that read no column and so give the same for every row.
  ScalarExecState single_row() const { return {*this, SingleRow{}}; }

 private:
  struct SingleRow {};

  ScalarExecState(const ScalarExecState& whole, SingleRow)
      : input_(whole.input_), params_(whole.params_), aggrefs_(whole.aggrefs_), single_row_(true) {}

  std::unexpected<Error> unexpected_slot() const;

  InputSlot input_;
  ScalarParams params_;
  std::optional<AggrefSlot> aggrefs_;
  bool single_row_ = false;
  mutable Scope scope_;
};

/// What a column reference answers in row mode.
Error tuple_interface_deprecated();

}  // namespace velmora
