/*
 * Answers what expression nodes ask of their surroundings: the row count, input columns,
 * parameters and aggregate results. The input slot holds one of several shapes, and each accessor
 * handles the shapes that suit it and returns an error for the rest. Columns and parameters are
 * handed out as pointers to data held elsewhere, so that data must outlive their use.
 */
#include "scalar/scalar_state.h"

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/panic.h"

namespace velmora {
namespace {

std::string debug_string(const InputSlot& input) {
  return std::visit(
      Overloaded{
          [](const SlotColumns& slot) { return fmt::format("SlotColumns({})", slot.block.debug_string()); },
          [](const SlotJoinColumns& slot) {
            return fmt::format("SlotJoinColumns({}, {})", slot.outer.debug_string(), slot.inner.debug_string());
          },
          [](const SlotSemiAntiColumns& slot) {
            return fmt::format("SlotSemiAntiColumns({}, {}, {})", slot.outer.debug_string(), slot.outer_row,
                               slot.inner.debug_string());
          },
          [](const SlotSparseColumns& slot) { return fmt::format("SlotSparseColumns({})", slot.block.debug_string()); },
          [](const SlotJoinSparseColumns& slot) {
            return fmt::format("SlotJoinSparseColumns({}, {})", slot.outer.debug_string(), slot.inner.debug_string());
          },
          [](const SlotDummy&) { return std::string("SlotDummy"); },
      },
      input);
}

std::string debug_string(const AggrefValues& slot) {
  std::vector<std::string> values;
  // An absent value is a NULL aggregate result and prints as None.
  for (const auto& value : slot.values)
    values.push_back(value ? fmt::format("Some({})", value->debug_string()) : "None");
  return fmt::format("VALUES([{}])", fmt::join(values, ", "));
}

Result<const Column*> sparse_column(const SparseDataBlock& block, size_t index) {
  // A sparse block may lack a column, which is an error here and not a column of NULLs.
  if (const std::optional<Column>& column = block.column(index)) return &*column;
  return internal_error("missing column ({}) in sparse datablock", index);
}

}  // namespace

Result<size_t> ScalarExecState::tuples() const {
  // Takes precedence over the input, whatever its shape.
  if (single_row_) return 1;
  // A join slot takes its count from the outer side. A semi or anti join slot pairs one outer row
  // with a whole inner block, so there the inner side counts. Sparse blocks carry their own count.
  return std::visit(Overloaded{
                        [](const SlotColumns& slot) -> Result<size_t> { return slot.block.num_rows(); },
                        [](const SlotJoinColumns& slot) -> Result<size_t> { return slot.outer.num_rows(); },
                        [](const SlotSemiAntiColumns& slot) -> Result<size_t> { return slot.inner.num_rows(); },
                        [](const SlotSparseColumns& slot) -> Result<size_t> { return slot.block.tuples; },
                        [](const SlotJoinSparseColumns& slot) -> Result<size_t> { return slot.outer.tuples; },
                        [&](const SlotDummy&) -> Result<size_t> {
                          // A dummy input has no rows to count, so the aggregates must supply the
                          // number; without them there is no answer.
                          if (!aggrefs_) return unexpected_slot();
                          const auto* groups = std::get_if<AggrefColumns>(&*aggrefs_);
                          // Grouped columns give one row per group. A single group's values, or a
                          // block without columns, count as one row.
                          return groups != nullptr && groups->block.num_columns() != 0 ? groups->block.num_rows() : 1;
                        },
                    },
                    input_);
}

Result<const Column*> ScalarExecState::column(size_t index) const {
  if (const auto* slot = std::get_if<SlotColumns>(&input_)) return &slot->block.column(index);
  if (const auto* slot = std::get_if<SlotSparseColumns>(&input_)) return sparse_column(slot->block, index);
  return unexpected_slot();
}

// Join shapes read their inner side. Other shapes fall through to `column`, so an inner reference
// also works over a plain or sparse block.
Result<const Column*> ScalarExecState::inner_column(size_t index) const {
  if (const auto* slot = std::get_if<SlotJoinColumns>(&input_)) return &slot->inner.column(index);
  if (const auto* slot = std::get_if<SlotSemiAntiColumns>(&input_)) return &slot->inner.column(index);
  if (const auto* slot = std::get_if<SlotJoinSparseColumns>(&input_)) return sparse_column(slot->inner, index);
  return column(index);
}

Result<const Column*> ScalarExecState::outer_column(size_t index) const {
  if (const auto* slot = std::get_if<SlotJoinColumns>(&input_)) return &slot->outer.column(index);
  if (const auto* slot = std::get_if<SlotJoinSparseColumns>(&input_)) return sparse_column(slot->outer, index);
  // A semi or anti join slot ends up here too and gets the unexpected-slot error: its outer side
  // is a single row, which `outer_var` reads.
  return column(index);
}

Result<std::optional<Value>> ScalarExecState::outer_var(size_t index) const {
  const auto* slot = std::get_if<SlotSemiAntiColumns>(&input_);
  if (slot == nullptr) return fail(tuple_interface_deprecated());
  // Reads the one outer row that the slot is positioned on, so the value is the same for every
  // inner row.
  return slot->outer.column(index).value_at(slot->outer_row);
}

Result<const ParamVal*> ScalarExecState::param(uint32_t id) const {
  // No list at all is an error here, while an absent entry comes back as a null pointer for the
  // caller to judge.
  if (params_.exec == nullptr) return internal_error("missing param: {}", id);
  return params_.exec->at(id);
}

Result<const ParamVal*> ScalarExecState::extern_param(uint32_t id) const {
  if (params_.external == nullptr) return internal_error("missing extern param: {}", id);
  return params_.external->at(id);
}

Result<std::optional<Value>> ScalarExecState::aggref(size_t index) const {
  // Without aggregates the value is NULL, whereas `aggref_column` treats the same state as an
  // error.
  if (!aggrefs_) return std::nullopt;
  if (const auto* group = std::get_if<AggrefValues>(&*aggrefs_)) return checked_at(group->values, index);
  return internal_error("The aggref slot should be VALUE, but got COLUMN");
}

Result<const Column*> ScalarExecState::aggref_column(size_t index) const {
  if (!aggrefs_) return internal_error("The aggref slot should be COLUMN, but got None");
  if (const auto* groups = std::get_if<AggrefColumns>(&*aggrefs_)) return &groups->block.column(index);
  // The column form has been ruled out above, so the values form is what remains to print.
  return internal_error("The aggref slot should be COLUMN, but got Some({})",
                        debug_string(std::get<AggrefValues>(*aggrefs_)));
}

std::unexpected<Error> ScalarExecState::unexpected_slot() const {
  return internal_error("unexpected input slot type {}", debug_string(input_));
}

// Builds the error without raising it; `outer_var` passes it on for every slot but the semi or
// anti join one.
Error tuple_interface_deprecated() {
  return Error::panic("The tuple interface has been deprecated, please use a vectorized interface.");
}

}  // namespace velmora
