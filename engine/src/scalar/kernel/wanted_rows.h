// Loops that skip the rows nobody asked for, for kernels whose work per row outweighs a branch.
#pragma once

#include "scalar/scalar.h"

namespace velmora {

/// The rows that are both selected and valid; nothing for all of them.
inline Validity wanted_rows(const Validity& validity, Selection selection) {
  return selection != nullptr ? combine_validities(validity, *selection) : validity;
}

/// Bit i is `predicate(i)` in the selected rows. The others are not asked about and stay clear.
template <class Predicate>
Bitmap test_rows(size_t rows, Selection selection, Predicate predicate) {
  return Bitmap::from_words(rows, [&](size_t word) {
    const size_t first = word * kWordBits;
    uint64_t result = 0;
    for (uint64_t rest = selection != nullptr ? selection->word(word) : low_bits(rows - first); rest != 0;
         rest &= rest - 1) {
      const int bit = std::countr_zero(rest);
      result |= uint64_t{predicate(first + bit)} << bit;
    }
    return result;
  });
}

}  // namespace velmora
