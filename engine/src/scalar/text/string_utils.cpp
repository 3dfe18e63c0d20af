/*
 * Compares a column of texts row by row with another column or with a single text. The column and
 * scalar forms each hand compare_rows a callable that yields the right-hand text of a row, so one
 * loop serves both, and compare_scalar_op swaps its operands to reuse the scalar form. NULLs are
 * settled by the validity attached to the result, not by the comparison.
 */
#include "scalar/text/string_utils.h"

#include "base/panic.h"
#include "scalar/kernel/wanted_rows.h"

namespace velmora {
namespace {

template <class RightAt>
Bitmap compare_rows(const BinaryArray& left, RightAt right_at, Relation relation, const Collation& collation,
                    Selection selection) {
  const BinaryArray::View texts = left.view();
  // Under a binary collation, most texts that are unequal show it by their lengths.
  if (relation == Relation::EQ || relation == Relation::NE) {
    return test_rows(left.len(), selection, [&, wanted = relation == Relation::EQ](size_t row) {
      return collation.equal(texts[row], right_at(row)) == wanted;
    });
  }
  // The comparison result is set against 0 to give an ordering, and holds() tests the relation on
  // that, so one callback serves all the ordering relations.
  return test_rows(left.len(), selection,
                   [&](size_t row) { return holds(relation, collation.compare(texts[row], right_at(row)) <=> 0); });
}

}  // namespace

BooleanArray compare_op(const BinaryArray& left, const BinaryArray& right, Relation relation,
                        const Collation& collation, Selection selection) {
  // Both columns are read with the same row number, so their lengths have to agree before the
  // first row is touched.
  check(left.len() == right.len(), "cannot compare {} texts with {}", left.len(), right.len());
  const auto right_at = [texts = right.view()](size_t row) { return texts[row]; };
  return BooleanArray(compare_rows(left, right_at, relation, collation, selection),
                      combine_validities(left.validity(), right.validity()));
}

BooleanArray compare_op_scalar(const BinaryArray& left, std::string_view right, Relation relation,
                               const Collation& collation, Selection selection) {
  const auto right_at = [right](size_t) { return right; };
  return BooleanArray(compare_rows(left, right_at, relation, collation, selection), left.validity());
}

BooleanArray compare_scalar_op(std::string_view left, const BinaryArray& right, Relation relation,
                               const Collation& collation, Selection selection) {
  // Swapping the operands turns the relation round: 'm' < column becomes column > 'm'.
  return compare_op_scalar(right, left, mirrored(relation), collation, selection);
}

}  // namespace velmora
