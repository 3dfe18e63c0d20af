// Random columns of every type and form, for comparing kernels with a row-by-row model.
#pragma once

#include <random>

#include "support/columns.h"

namespace velmora::test {

class RandomColumns {
 public:
  size_t below(size_t bound) { return random_() % bound; }

  /// A slice that starts anywhere in a word. It has no NULLs, some or only NULLs, and leftovers in their slots.
  Column column(ColumnType type, size_t rows) {
    const size_t total = rows + below(130);
    Column whole = values(type, total + 3);
    if (const size_t nulls = below(6); nulls > 1) {
      whole = whole.with_validity(Bitmap::from_predicate(whole.len(), [&](size_t) { return below(3) + 2 >= nulls; }));
    }
    return whole.slice(total - rows, rows);
  }

  /// Calls `test(type)` many times for each type.
  template <class Test>
  static void for_each_type(Test test) {
    for (size_t round = 0; round < 30 * kColumnTypeNames.size(); ++round) {
      test(static_cast<ColumnType>(round % kColumnTypeNames.size()));
    }
  }

 private:
  Column values(ColumnType type, size_t rows) {
    if (type == ColumnType::DECIMAL) {
      const ScaledDecimalArray numbers(values(ColumnType::INT8, rows).as_primitive<int64_t>(), below(4) == 0 ? 5 : 2);
      return below(4) == 0 ? Column(type, numbers.bytes()) : Column(numbers);
    }
    return visit_native(type, [&]<class T>() {
      MutableArray<T> array;
      for (size_t row = 0; row < rows; ++row) {
        const int32_t number = static_cast<int32_t>(below(2000)) - 1000;
        if constexpr (std::is_same_v<T, std::string_view>) {
          array.push(fmt::format("{:x<50}", number).substr(0, below(50)));
        } else if constexpr (std::is_same_v<T, MonthDayNano>) {
          array.push({number, number + 1, number + 2});
        } else {
          array.push(static_cast<T>(std::is_same_v<T, bool> ? number % 2 : number));
        }
      }
      return Column(type, array.freeze());
    });
  }

  std::mt19937_64 random_{7};
};

}  // namespace velmora::test
