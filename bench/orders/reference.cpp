/*
 * Judges a fragment's result by a MariaDB server's answer to the query of the same name.
 * Construction loads the table files into the server, and each check then runs one query against
 * them. Both answers are turned into rows of text cells and sorted, so that they can be compared
 * position by position, with a small tolerance where both cells are numbers.
 */
#include "reference.h"

#include <fmt/ranges.h>

#include <fstream>
#include <sstream>

#include "support/columns.h"
#include "typ/decimal/decimal.h"
#include "typ/temporal/date.h"

namespace velmora::bench {
namespace {

using Row = std::vector<std::string>;

std::string read_file(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

std::vector<Row> rows_in(const std::string& tab_separated) {
  std::vector<Row> rows;
  std::istringstream lines(tab_separated);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    Row& row = rows.emplace_back();
    for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
  }
  return rows;
}

// Blocks are stored by column, so each pass over a column appends one cell to every row, and the
// cells end up in column order.
std::vector<Row> rows_in(const DataBlock& block) {
  std::vector<Row> rows(block.num_rows());
  for (const Column& column : block.columns()) {
    for (size_t row = 0; row < rows.size(); ++row) {
      const std::optional<Value> value = column.value_at(row);
      // A date goes through Date to get its text; every other value, and a null, is left to
      // cell_text.
      const bool is_date = value && value->type() == ColumnType::DATE;
      rows[row].push_back(is_date ? Date{value_to_native<ColumnType::DATE>(*value)}.to_str() : test::cell_text(value));
    }
  }
  return rows;
}

bool same_cell(const std::string& a, const std::string& b) {
  Scope scope;
  const Result<Decimal> left = Decimal::from_str(scope, a);
  const Result<Decimal> right = Decimal::from_str(scope, b);
  if (!left || !right) return a == b;
  // The smaller is taken from the larger. A negative difference would lie below the limit however
  // far apart the two were.
  const Decimal difference = unwrap(Decimal::sub(std::max(*left, *right), std::min(*left, *right), scope));
  return difference < Decimal::from_scaled(1, 6, scope);
}

}  // namespace

Reference::Reference(const std::filesystem::path& tables, const Dataset& data)
    : server_({"--innodb-buffer-pool-size=2G", "--innodb-log-file-size=256M", "--secure-file-priv="}), data_(data) {
  server_.sql(fmt::format("CREATE DATABASE {}", kSchema));
  for (const std::string table : {"customer", "orders", "lineitem"}) {
    // The path is absolute because the server would resolve a relative one against its own
    // directories. The .sql file has to create the table and end its last statement itself, as
    // LOAD DATA follows directly.
    const std::string stem = std::filesystem::absolute(tables / kSchema / table);
    server_.sql(fmt::format("USE {}; {} LOAD DATA INFILE {} INTO TABLE {}; ANALYZE TABLE {};", kSchema,
                            read_file(stem + ".sql"), json::to_string(stem + ".txt"), table, table));
  }
}

Status Reference::check(const Fragment& fragment, const std::vector<DataBlock>& result) const {
  std::string query = read_file(std::filesystem::path(VELMORA_SQL_TWINS) / (fragment.name + ".sql"));
  const std::string offset = std::to_string(kLateRowAtScale1);
  // The offset written in the query fits 150,000 customers. With 15,000 it becomes 5,900,000 *
  // 15,000 / 150,000 = 590,000, in step with the plan's data set.
  if (query.contains(offset)) query.replace(query.find(offset), offset.size(), std::to_string(late_row(data_)));

  std::vector<Row> expected = rows_in(server_.sql(fmt::format("USE {}; {};", kSchema, query)));
  std::vector<Row> actual = rows_in(DataBlock::concatenate(result));
  if (expected.empty()) return internal_error("the query has no rows at this scale, so it proves nothing");
  if (actual.size() != expected.size()) return internal_error("{} rows, not {}", actual.size(), expected.size());
  std::ranges::sort(expected);
  std::ranges::sort(actual);
  for (size_t row = 0; row < actual.size(); ++row) {
    // Rows with different numbers of cells also count as different here.
    if (!std::ranges::equal(actual[row], expected[row], same_cell)) {
      return internal_error("{}, not {}", actual[row], expected[row]);
    }
  }
  return {};
}

}  // namespace velmora::bench
