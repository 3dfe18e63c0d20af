// The casts of integers and floats into DECIMAL, `DecimalFromInt2` to `DecimalFromF64`. Integers convert exactly, and a
// float to the shortest number that reads back as it. An infinity is an error in a row that is selected and not NULL.
#pragma once

namespace velmora {

void register_numeric_casts();

}  // namespace velmora
