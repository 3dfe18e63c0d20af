// Text comparison a column at a time, and steps over UTF-8 that never leave the text, however broken it is.
#pragma once

#include <algorithm>
#include <string_view>

#include "column/mutable_array.h"
#include "scalar/kernel/relation.h"
#include "scalar/scalar.h"
#include "typ/collation.h"

namespace velmora {

/// A result row is NULL where an operand's is. Rows outside the selection are not compared.
BooleanArray compare_op(const BinaryArray& left, const BinaryArray& right, Relation relation,
                        const Collation& collation, Selection selection);
BooleanArray compare_op_scalar(const BinaryArray& left, std::string_view right, Relation relation,
                               const Collation& collation, Selection selection);
BooleanArray compare_scalar_op(std::string_view left, const BinaryArray& right, Relation relation,
                               const Collation& collation, Selection selection);

/// The first character of a text that is not empty: as many bytes as its lead byte announces, if there are that many.
inline std::string_view first_character(std::string_view text) {
  const auto lead = static_cast<uint8_t>(text.front());
  return text.substr(0, 1 + (lead >= 0x80) + (lead >= 0xE0) + (lead >= 0xF0));
}

/// The last character of a text that is not empty.
inline std::string_view last_character(std::string_view text) {
  const size_t longest = std::min<size_t>(text.size(), 4);
  size_t size = 1;
  while (size < longest && (static_cast<uint8_t>(text[text.size() - size]) & 0xC0) == 0x80) ++size;
  return text.substr(text.size() - size);
}

/// Block mode for a further operand of a function whose text has `rows` rows. Panics on an array of another kind.
template <class T>
Result<Array<T>> eval_array(const ScalarNode& node, const ScalarExecState& state, Selection selection, size_t rows) {
  const Column column = TRY(node.vectorized_eval(state, selection));
  if (column.len() != rows) return internal_error("the operands have {} and {} rows", rows, column.len());
  return column.typed_array<Array<T>>();
}

/// A BINARY column that is NULL outside `validity`, and elsewhere `piece_of(row)`, a part of `source`'s row.
template <class PieceOf>
Column cut_rows(const BinaryArray& source, const Validity& validity, PieceOf piece_of) {
  MutableBinaryArray pieces;
  pieces.reserve(source.len(), source.row_bytes().size());
  for (size_t row = 0; row < source.len(); ++row) {
    if (validity && !(*validity)[row]) {
      pieces.push_null();
    } else {
      pieces.push(piece_of(row));
    }
  }
  return {ColumnType::BINARY, pieces.freeze()};
}

}  // namespace velmora
