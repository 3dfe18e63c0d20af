// Seeded tables to join, and the plainest possible join of them to compare the engine's with.
#pragma once

#include <functional>

#include "plan/join/join_type.h"
#include "support/plans.h"

namespace velmora::test {

/// One column per member, in this order. All but `id` repeat and are sometimes NULL.
struct JoinRow {
  int32_t id = 0;  // The row's position.
  std::optional<int32_t> key;
  std::optional<int32_t> small;     // -2 to 2
  std::optional<std::string> name;  // Letters in either case; may be empty.
  std::optional<int64_t> cents;     // A DECIMAL, whose form changes from block to block.
  std::optional<double> real;       // Includes both zeros.
};

using JoinTable = std::vector<JoinRow>;

inline const std::vector<ColumnType> kJoinRowTypes = {ColumnType::INT4,   ColumnType::INT4,    ColumnType::INT4,
                                                      ColumnType::BINARY, ColumnType::DECIMAL, ColumnType::FLOAT8};

/// `key`, `cents` and `real` take about `distinct` values each.
JoinTable random_join_table(uint32_t seed, size_t rows, int32_t distinct);
std::vector<DataBlock> blocks_of(const JoinTable& table, size_t block_rows);

/// SQL's `=`.
template <class T>
bool sql_equal(const std::optional<T>& a, const std::optional<T>& b) {
  return a && b && *a == *b;
}

struct JoinModel {
  JoinType type = INNER_JOIN;
  std::function<bool(const JoinRow& outer, const JoinRow& inner)> matches;
  /// Filters the result. `inner` is null for a row that has no inner side.
  std::function<bool(const JoinRow& outer, const JoinRow* inner)> keeps = [](auto&&...) { return true; };
};

/// All columns of the result as `rows_of` shows them, by outer row and then by inner row.
Rows naive_join(const JoinTable& outer, const JoinTable& inner, const JoinModel& model);

}  // namespace velmora::test
