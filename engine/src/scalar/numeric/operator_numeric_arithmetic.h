// `DecimalPlus`, `DecimalSub`, `DecimalMul` and `DecimalDiv`. A zero divisor is an error, but only in a row that is
// selected and not NULL.
#pragma once

namespace velmora {

void register_numeric_arithmetic();

}  // namespace velmora
