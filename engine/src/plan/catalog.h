// The list of everything that a plan may name.
#pragma once

namespace velmora {

/// Registers all plan nodes, and the expressions and other tagged objects in them. Must precede the reading of any
/// plan; further calls do nothing.
void register_plan_nodes();

}  // namespace velmora
