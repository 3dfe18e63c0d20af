// Comparisons. The narrower operand is widened exactly. Floats follow IEEE 754, where a NaN is neither less than, equal
// to nor greater than anything, so sorting and grouping cannot use them.

#include <fmt/format.h>

#include "scalar/fixed_width/families.h"
#include "scalar/fixed_width/operator_node.h"
#include "scalar/kernel/loops.h"
#include "typ/temporal/date.h"

namespace velmora {
namespace {

using enum ColumnType;

template <class Relation, class Left, class Right>
bool compare(Left left, Right right) {
  return Relation{}(left, right);
}

template <class Relation>
bool compare_date_timestamp(Date left, Timestamp right) {
  return Relation{}(left.to_timestamp().micros, right.micros);
}

// The mirror of the function above. A kernel takes its operands in a fixed order, so each order
// needs a function of its own.
template <class Relation>
bool compare_timestamp_date(Timestamp left, Date right) {
  return Relation{}(left.micros, right.to_timestamp().micros);
}

void add_comparison(std::string_view code, std::string_view symbol, const Kernel& kernel) {
  const ColumnType left = kernel.operand_types[0];
  const ColumnType right = kernel.operand_types[1];
  // Relies on the enum listing the number types up to FLOAT8 and the temporal ones after it.
  // Numbers put the code first and spell both types, even equal ones: LTi4i4. The others put it
  // last and spell equal types once: DateLT, but DateTimestampLT.
  const bool of_numbers = left <= FLOAT8;
  add_operator(of_numbers ? fmt::format("{}{}{}", code, tag_word(left), tag_word(right))
                          : fmt::format("{}{}{}", tag_word(left), left == right ? "" : tag_word(right), code),
               signature_of(symbol, kernel), kernel);
}

// Adds 19 kernels for one relation: 9 integer pairs, 4 float pairs, 4 temporal types with
// themselves, and DATE with TIMESTAMP in both orders. TIMESTAMPTZ is compared only with itself.
template <class Relation>
void add_relation(std::string_view code, std::string_view symbol) {
  const auto add_pair = [&]<ColumnType Left, ColumnType Right>() {
    add_comparison(code, symbol, make_kernel<compare<Relation, Native<Left>, Native<Right>>, BOOL, Left, Right>());
  };
  for_each_number_pair(add_pair);
  for_each_type_pair<DATE>(add_pair);
  for_each_type_pair<TIME>(add_pair);
  for_each_type_pair<TIMESTAMP>(add_pair);
  for_each_type_pair<TIMESTAMPTZ>(add_pair);
  add_comparison(code, symbol, make_kernel<compare_date_timestamp<Relation>, BOOL, DATE, TIMESTAMP>());
  add_comparison(code, symbol, make_kernel<compare_timestamp_date<Relation>, BOOL, TIMESTAMP, DATE>());
}

}  // namespace

void register_comparisons() {
  add_relation<std::less<>>("LT", "<");
  add_relation<std::less_equal<>>("LE", "<=");
  add_relation<std::greater<>>("GT", ">");
  add_relation<std::greater_equal<>>("GE", ">=");
  add_relation<std::equal_to<>>("EQ", "=");
  add_relation<std::not_equal_to<>>("NE", "<>");
}

}  // namespace velmora
