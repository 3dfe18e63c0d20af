// The contract of an aggregate function, and the catalogue of its kinds.
//
// Every group has a state row, in which each aggregate keeps a state at an offset of its own. All operations work on
// many state rows at once. An aggregate is immutable, so workers share it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "base/panic.h"
#include "column/datablock.h"
#include "json/registry.h"
#include "scalar/structural/aggref.h"

namespace velmora {

using StateRows = std::span<std::byte* const>;

/// Which state row each row of a block belongs to. Without `members` there is one state row for the whole block, or one
/// per row. With them, state row i takes the rows `members[i]`, which are ascending and never none: a block of few
/// groups is folded faster group by group.
struct StateAddrs {
  StateRows rows;
  std::span<const std::span<const uint32_t>> members{};
};

struct StateLayout {
  size_t align = 1;
  size_t size = 0;
};

class AggregateFunction : public json::Tagged {
 public:
  static json::Registry<AggregateFunction>& registry();

  virtual StateLayout state_layout() const = 0;
  virtual void init_state(StateRows rows, size_t offset) const noexcept = 0;
  /// Whether states may own memory, which `deinit_state` releases.
  virtual bool need_deinit() const = 0;
  virtual void deinit_state(StateRows rows, size_t offset) const noexcept = 0;

  /// Folds input rows into their states.
  virtual Status transfn(const DataBlock& block, StateAddrs states, size_t offset) const = 0;
  /// Folds in a column that `serializefn` of the same kind has written, here or on a peer.
  virtual Status combinefn(const DataBlock& block, StateAddrs states, size_t offset) const = 0;

  /// The partial states, one per state row.
  virtual Column serializefn(StateRows rows, size_t offset) const = 0;
  /// The results, one per state row.
  virtual Result<Column> finalfn(StateRows rows, size_t offset) const = 0;
  /// The one-row result over no input at all.
  virtual Column defaultfn() const = 0;

  virtual const ScalarAggref& aggref() const = 0;
  /// The same call, to be changed by the one who has just made the aggregate and shares it with no one yet.
  virtual ScalarAggref& aggref_mut() = 0;
  /// Nothing for count(*).
  virtual std::optional<ColumnType> input_type() const = 0;
  virtual ColumnType serialize_type() const = 0;
};

using Aggregate = std::shared_ptr<const AggregateFunction>;
/// One that has just been made and that its maker still owns alone.
using NewAggregate = std::shared_ptr<AggregateFunction>;

/// The kind that the call's signature names, such as "sum(int4)"; null if there is none.
NewAggregate make_aggfn(const ScalarAggref& aggref);

/// any() of the kind that suits the argument's type.
NewAggregate make_any_aggfn(Expr argument, uint64_t aggno);

}  // namespace velmora
