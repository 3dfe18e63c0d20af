// The comparisons of text, bpchar and varchar under a named collation, `TextLT` to `VarcharNEq`. The three types are
// treated alike: only the collation decides whether trailing spaces count.
#pragma once

namespace velmora {

void register_text_comparisons();

}  // namespace velmora
