/*
 * Splits dump text into rows and stores their fields into a Row. split_at_rows first cuts the text
 * at row ends, so that each piece can have a RowReader of its own. read then takes one field at a
 * time, undoes its escapes, and stores it before taking the next, since an unescaped value lives
 * in a buffer that is reused.
 */
#include "dump/row_reader.h"

#include <fmt/core.h>

#include <algorithm>
#include <stdexcept>

#include "decimal_text.h"

namespace velmora::host {
namespace {

constexpr size_t kShownBytes = 64;

bool ends_field(char c) { return c == '\t' || c == '\n'; }

/// A byte is escaped when an odd number of backslashes precedes it.
bool is_escaped(std::string_view rows, size_t position) {
  // With nothing but backslashes before the position, npos + 1 wraps to 0 and all are counted. Two
  // backslashes before a line feed are one escaped backslash, so the row does end there.
  return (position - (rows.substr(0, position).find_last_not_of('\\') + 1)) % 2 == 1;
}

char unescape(char c) {
  switch (c) {
    case '0': return '\0';
    case 'b': return '\b';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'Z': return '\x1A';
    default: return c;
  }
}

/// The start of a value, fit for a message of one line.
std::string printable(std::string_view value) {
  std::string text(value.substr(0, kShownBytes));
  // Taken as unsigned, because bytes from 128 up would be negative in a signed char and turn into
  // question marks.
  std::ranges::replace_if(text, [](unsigned char c) { return c < ' '; }, '?');
  return text;
}

void store(Field& field, dfield_t value) {
  if (value.is_null()) {
    if (!field.column().nullable)
      throw std::runtime_error(fmt::format("column '{}' cannot be NULL", field.field_name()));
    return field.set_null();
  }
  field.set_notnull();
  if (field.store_strict(value.bytes())) return;
  throw std::runtime_error(fmt::format("bad value '{}' for column '{}'", printable(value.bytes()), field.field_name()));
}

}  // namespace

std::vector<std::string_view> split_at_rows(std::string_view file, size_t size) {
  std::vector<std::string_view> pieces;
  while (!file.empty()) {
    // The search starts size bytes in, so a piece runs on to the end of its row. With size 3,
    // "ab\ncd\nef\n" gives "ab\ncd\n" and "ef\n".
    size_t end = file.find('\n', size);
    while (end != std::string_view::npos && is_escaped(file, end)) end = file.find('\n', end + 1);
    pieces.push_back(end == std::string_view::npos ? file : file.substr(0, end + 1));
    file.remove_prefix(pieces.back().size());
  }
  return pieces;
}

void RowReader::read(Row& row) {
  for (size_t column = 0; column < row.size(); ++column) {
    if (column > 0 && !take_char(rest_, '\t')) {
      throw std::runtime_error(fmt::format("the row has {} of {} fields", column, row.size()));
    }
    store(row[column], take_field());
  }
  // The last row may lack its line feed.
  if (!take_char(rest_, '\n') && !at_end()) {
    throw std::runtime_error(fmt::format("the row has more than {} fields", row.size()));
  }
}

std::string_view RowReader::take_plain_bytes() {
  const std::string_view plain(rest_.begin(),
                               std::ranges::find_if(rest_, [](char c) { return ends_field(c) || c == '\\'; }));
  rest_.remove_prefix(plain.size());
  return plain;
}

dfield_t RowReader::take_field() {
  // \N is NULL only as the entire field; in \Nx the escape simply yields N.
  if (rest_.starts_with("\\N") && (rest_.size() == 2 || ends_field(rest_[2]))) {
    rest_.remove_prefix(2);
    return dfield_t::null();
  }
  const std::string_view plain = take_plain_bytes();
  if (!rest_.starts_with('\\')) return dfield_t::of(plain);

  unescaped_ = plain;
  while (take_char(rest_, '\\')) {
    if (at_end()) throw std::runtime_error("the file ends in a backslash");
    // The byte after a backslash is taken whatever it is, so an escaped tab or line feed does not
    // end the field.
    unescaped_ += unescape(rest_.front());
    rest_.remove_prefix(1);
    unescaped_ += take_plain_bytes();
  }
  return dfield_t::of(unescaped_);
}

}  // namespace velmora::host
