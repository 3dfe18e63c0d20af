// Casts between numbers, and between dates and timestamps. None of them fails.

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "scalar/fixed_width/families.h"
#include "scalar/fixed_width/operator_node.h"
#include "scalar/kernel/loops.h"
#include "typ/temporal/date.h"

namespace velmora {
namespace {

using enum ColumnType;

/// An integer is narrowed to its low bits. A float becomes an integer by truncating and saturating, and NaN becomes 0.
template <class To, class From>
To num_cast(From value) {
  if constexpr (std::floating_point<From> && std::integral<To>) {
    // A power of two, and so exact as a float, which the largest integer is not.
    constexpr auto kBound = -static_cast<From>(std::numeric_limits<To>::min());
    if (std::isnan(value)) return 0;
    if (value >= kBound) return std::numeric_limits<To>::max();
    if (value <= -kBound) return std::numeric_limits<To>::min();
  }
  return static_cast<To>(value);
}

void add_cast(std::string tag, const Kernel& kernel) {
  add_operator(std::move(tag), signature_of(sql_name(kernel.result_type), kernel), kernel);
}

}  // namespace

void register_casts() {
  for_each_type_pair<INT2, INT4, INT8, FLOAT4, FLOAT8>([]<ColumnType From, ColumnType To>() {
    if constexpr (From != To) {
      add_cast(fmt::format("Cast{}to{}", tag_word(From), tag_word(To)),
               make_kernel<num_cast<Native<To>, Native<From>>, To, From>());
    }
  });
  add_cast("Date2Timestamp", make_kernel<&Date::to_timestamp, TIMESTAMP, DATE>());
  add_cast("Timestamp2Date", make_kernel<Date::from_timestamp, DATE, TIMESTAMP>());
}

}  // namespace velmora
