/*
 * Gathers the blocks of a result column by column and prints them once all cells are known, since
 * the widest cell decides how wide a column gets. Appending extends each column in place; printing
 * lays out one column at a time and joins the pieces line by line.
 */
#include "table.h"

#include <fmt/format.h>

#include <algorithm>

namespace example {
namespace {

// Counts the bytes that do not continue a UTF-8 sequence, which look like 10xxxxxx. "è" is C3 A8,
// of which only C3 counts.
size_t character_count(std::string_view utf8) {
  return std::ranges::count_if(utf8, [](char byte) { return (byte & 0xC0) != 0x80; });
}

/// The heading, a rule and the cells, all equally wide.
std::vector<std::string> lay_out(const Column& column, std::string_view heading) {
  size_t width = character_count(heading);
  for (const std::string& cell : column.cells) width = std::max(width, character_count(cell));

  // In ASCII the digits come before the letters, so a last character up to '8' means a type named
  // by its size. The type must not be empty.
  const bool is_number = column.type == "DECIMAL" || column.type.back() <= '8';  // INT4, FLOAT8 and the like
  const auto pad = [&](std::string_view text) {
    const std::string spaces(width - character_count(text), ' ');
    return is_number ? fmt::format("{}{}", spaces, text) : fmt::format("{}{}", text, spaces);
  };
  std::vector<std::string> lines = {pad(heading), std::string(width, '-')};
  std::ranges::transform(column.cells, std::back_inserter(lines), pad);
  return lines;
}

}  // namespace

void Table::append(const std::vector<Column>& block) {
  if (block.empty()) return;
  // The first block that has columns fixes their number for all later ones.
  if (!columns_.empty() && columns_.size() != block.size()) throw std::runtime_error("blocks differ in their columns");
  columns_.resize(block.size());
  for (size_t i = 0; i < block.size(); ++i) {
    columns_[i].type = block[i].type;
    std::ranges::copy(block[i].cells, std::back_inserter(columns_[i].cells));
  }
}

void Table::print(const std::vector<std::string>& headings) const {
  const size_t rows = columns_.empty() ? 0 : columns_[0].cells.size();
  // One line for each row, plus the heading and the rule. Without columns there are no lines, and
  // only "(0 rows)" is printed.
  std::vector<std::string> lines(columns_.empty() ? 0 : rows + 2, "|");
  for (size_t i = 0; i < columns_.size(); ++i) {
    const std::vector<std::string> cells = lay_out(columns_[i], i < headings.size() ? headings[i] : columns_[i].type);
    for (size_t line = 0; line < lines.size(); ++line) lines[line] += fmt::format(" {} |", cells[line]);
  }
  for (const std::string& line : lines) fmt::print("{}\n", line);
  fmt::print("({} {})\n", rows, rows == 1 ? "row" : "rows");
}

}  // namespace example
