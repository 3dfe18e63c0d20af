/*
 * Guards the way into a final stage: finds the column with the partial states, and rejects NULL or
 * short images before merge_state_images copies raw bytes out of them.
 */
#include "plan/aggregate/functions/partial_states.h"

namespace velmora {

Result<Column> partial_column(const Expr& input, const DataBlock& block, std::string_view complaint) {
  if (const auto* variable = input->as<Variable>()) return input_column(block, variable->index());
  return internal_error("{}{}", complaint, json::debug_string(input));
}

Status check_state_images(const BinaryArray& images, size_t size) {
  for (size_t row = 0; row < images.len(); ++row) {
    if (!images.is_valid(row)) return internal_error("The input aggregation partial state is NULL");
    // A longer image passes, since merging reads just the first `size` bytes.
    if (images[row].size() < size) return internal_error("The input aggregation partial state is too short");
  }
  return {};
}

}  // namespace velmora
