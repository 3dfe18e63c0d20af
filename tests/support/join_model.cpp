/*
 * Fills tables from a seeded generator, cuts them into blocks for the engine, and joins them with
 * a nested loop to get the expected rows. Blocks and expected texts both go through to_block, so
 * they share one column order. The join looks up a row's text by its `id`, so ids must equal
 * positions, as random_join_table assigns them.
 */
#include "support/join_model.h"

#include <random>

namespace velmora::test {
namespace {

template <class T, class Member>
Cells<T> cells_of(std::span<const JoinRow> rows, Member member) {
  // Names become views into the rows, which must therefore outlive the cells.
  Cells<T> cells;
  for (const JoinRow& row : rows) cells.emplace_back(row.*member);
  return cells;
}

DataBlock to_block(std::span<const JoinRow> rows, bool scaled) {
  // At scale 2, 150 stands for 1.5. The column is used as it is or converted to the byte form.
  const Column cents = scaled_decimals(2, cells_of<int64_t>(rows, &JoinRow::cents));
  return block_of({int4s(cells_of<int32_t>(rows, &JoinRow::id)), int4s(cells_of<int32_t>(rows, &JoinRow::key)),
                   int4s(cells_of<int32_t>(rows, &JoinRow::small)),
                   texts(cells_of<std::string_view>(rows, &JoinRow::name)),
                   scaled ? cents : Column(ColumnType::DECIMAL, cents.as_binary()),
                   float8s(cells_of<double>(rows, &JoinRow::real))});
}

}  // namespace

JoinTable random_join_table(uint32_t seed, size_t rows, int32_t distinct) {
  std::mt19937 random(seed);
  // A count of 5 gives -2 to 2, and 4 gives -2 to 1. The count must not be 0, as it is a divisor.
  const auto around_zero = [&](int32_t count) { return static_cast<int32_t>(random() % count) - count / 2; };
  // About one value in ten becomes NULL.
  const auto sometimes_null = [&](auto value) { return random() % 10 == 0 ? std::nullopt : std::optional(value); };
  JoinTable table(rows);
  for (int32_t id = 0; JoinRow & row : table) {
    // About one name in thirty is empty, which differs from NULL; the others have two to four
    // letters.
    std::string name(random() % 30 == 0 ? 0 : 2 + random() % 3, ' ');
    for (char& letter : name) letter = "abcdefghABCDEFGH"[random() % 16];
    // All draws share one generator, so adding or moving one changes the values after it. In the
    // last member, 0 times -0.5 gives the negative zero.
    row = {id++,
           sometimes_null(around_zero(distinct)),
           sometimes_null(around_zero(5)),
           sometimes_null(name),
           sometimes_null(int64_t{25} * around_zero(distinct)),
           sometimes_null(around_zero(distinct) * (random() % 2 == 0 ? 0.5 : -0.5))};
  }
  return table;
}

std::vector<DataBlock> blocks_of(const JoinTable& table, size_t block_rows) {
  std::vector<DataBlock> blocks;
  // The last block may be shorter, and an empty table gives none. `block_rows` must be positive or
  // the loop would not advance.
  for (size_t first = 0; first < table.size(); first += block_rows) {
    const auto rows = std::span(table).subspan(first, std::min(block_rows, table.size() - first));
    // Every third block holds its decimals in the byte form: numbers 2, 5, 8 and so on, from 0.
    blocks.push_back(to_block(rows, blocks.size() % 3 != 2));
  }
  return blocks;
}

Rows naive_join(const JoinTable& outer, const JoinTable& inner, const JoinModel& model) {
  const Rows outer_texts = rows_of(to_block(outer, true));
  const Rows inner_texts = rows_of(to_block(inner, true));
  // One NULL for each inner column, for outer rows of a left join that find no match.
  const std::string nulls = fmt::format("|{}", fmt::join(Rows(kJoinRowTypes.size(), "NULL"), "|"));
  Rows result;
  for (const JoinRow& row : outer) {
    const std::string& text = outer_texts[row.id];
    bool matched = false;
    for (const JoinRow& other : inner) {
      if (!model.matches(row, other)) continue;
      matched = true;
      // `matched` is already set, so a pair that `keeps` rejects still counts as a match and its
      // outer row gets no NULL-extended copy. The comparison relies on the order of the JoinType
      // values.
      if (model.type <= LEFT_JOIN && model.keeps(row, &other)) result.push_back(text + "|" + inner_texts[other.id]);
    }
    if (!model.keeps(row, nullptr)) continue;
    if (model.type == LEFT_JOIN && !matched) result.push_back(text + nulls);
    // A semi join returns an outer row once however many matches it has, and an anti join only if
    // it has none.
    if (model.type == (matched ? SEMI_JOIN : ANTI_JOIN)) result.push_back(text);
  }
  return result;
}

}  // namespace velmora::test
