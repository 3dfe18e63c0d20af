// Every kind of expression node.
#pragma once

namespace velmora {

/// Fills the tag registry and the ScalarFunc registry. Call it before reading an expression; any thread may, and only
/// the first call does anything.
void register_scalar_nodes();

}  // namespace velmora
