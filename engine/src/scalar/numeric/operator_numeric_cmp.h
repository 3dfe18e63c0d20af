// The six comparisons of DECIMAL operands, `DecimalLT` to `DecimalNE`. NaN equals NaN and is above every number.
#pragma once

namespace velmora {

void register_numeric_comparisons();

}  // namespace velmora
