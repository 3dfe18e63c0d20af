// Builds one visitor for std::visit out of several lambdas.
#pragma once

namespace velmora {

template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};

}  // namespace velmora
