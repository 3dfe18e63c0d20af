// Partial states as they pass from an initial to a final stage, which may run on another node. Unless a kind has a form
// of its own, a partial state is a BINARY value with the state's image: its fields in place, and zeros for padding.
#pragma once

#include "plan/aggregate/functions/states.h"

namespace velmora {

/// The column that a final stage's argument names. If that is no plain column reference, the error is `complaint`
/// followed by the argument's debug form.
Result<Column> partial_column(const Expr& input, const DataBlock& block, std::string_view complaint);

/// Fails unless every row holds at least `size` bytes.
Status check_state_images(const BinaryArray& images, size_t size);

/// A State with padding must consist of two fields, the second right behind the first.
template <class State>
Column state_images(States<State> states) {
  MutableBinaryArray images;
  images.reserve(states.size(), states.size() * sizeof(State));
  for (size_t i = 0; i < states.size(); ++i) {
    images.push_with(sizeof(State), [&state = states[i]](char* out) {
      if constexpr (std::has_unique_object_representations_v<State>) {
        std::memcpy(out, &state, sizeof state);
      } else {
        const auto& [first, second] = state;
        std::memset(out, 0, sizeof state);
        std::memcpy(out, &state, sizeof first + sizeof second);
      }
      return sizeof state;
    });
  }
  return {ColumnType::BINARY, images.freeze()};
}

/// Calls `merge(state, partial)` for each image in the column.
template <class State, class Merge>
Status merge_state_images(const Column& column, States<State> states, Merge merge) {
  TRY(check_state_images(column.as_binary(), sizeof(State)));
  states.fold({}, [images = column.as_binary().view(), merge](State& state, const auto& rows) {
    for (const size_t row : rows) {
      State partial;
      std::memcpy(&partial, images[row].data(), sizeof partial);
      merge(state, partial);
    }
  });
  return {};
}

}  // namespace velmora
