// A node that reads its input by the column types that its plan declares must not trust a block to have them: a
// DECIMAL read from text bytes, or a frame that claims a type its bytes do not have, is a wrong answer given as
// success.
#pragma once

#include <span>
#include <string_view>

#include "column/datablock.h"

namespace velmora {

/// Fails with an InternalErr that names both types unless the block's columns have, in order, exactly the declared
/// types. `input` names the input in the message. Meant to be called once per arriving block.
Status check_declared_types(const DataBlock& block, std::span<const ColumnType> declared, std::string_view input);

}  // namespace velmora
