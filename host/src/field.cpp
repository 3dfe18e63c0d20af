/*
 * Converts numbers, texts and times to the stored form of a column, and lays out the fields of a
 * row. The store() overloads lead into one another: a number whose column has no direct conversion
 * for it becomes text, and text goes to the string, real, exact or temporal conversion. The
 * resulting Fit tells whether the value was kept. A Row owns one buffer of null bits and slots,
 * into which its fields point.
 */
#include "host/field.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "convert.h"
#include "decimal_text.h"

namespace velmora::host {
namespace {

bool is_real(const ColumnDef& column) { return column.type == FieldType::kFloat || column.type == FieldType::kDouble; }

// A string slot holds a reference to the bytes, not the bytes themselves.
size_t slot_size(const ColumnDef& column) { return column.is_string() ? sizeof(dfield_t) : column.width; }

std::string_view without_trailing_blanks(std::string_view text) {
  // If the text is all blanks, find_last_not_of gives npos, and adding 1 wraps to 0, which leaves
  // an empty text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

/// As much of `text` as the column has room for.
std::string_view cut_to_length(const ColumnDef& column, std::string_view text) {
  // Only in UTF-8 is a column wider than its length.
  if (text.size() > column.length && column.width > column.length) {
    size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. With a length of 2, the
    // text aéb is cut before the b, the third byte that starts a character.
    const auto starts_one_too_many = [&](char c) { return (c & 0xC0) != 0x80 && ++characters > column.length; };
    text = {text.begin(), std::ranges::find_if(text, starts_one_too_many)};
  }
  return text.substr(0, column.width);
}

// The bits of all bytes are merged first, so pure ASCII text needs no call to the charset. The
// charset may only be null for such text.
bool is_well_formed(CHARSET_INFO* charset, std::string_view text) {
  char all_bits = 0;
  for (const char c : text) all_bits = static_cast<char>(all_bits | c);
  return (all_bits & 0x80) == 0 || my_well_formed_length(charset, text.data(), text.size()) == text.size();
}

}  // namespace

void Field::set_value(dfield_t value) {
  if (value.is_null()) return set_null();
  set_notnull();
  // Only the reference is copied, so the bytes of the value must outlive their use in this field.
  if (column_->is_string()) return write_unaligned(slot_, value);
  std::memcpy(slot_, value.data, value.size);
}

Fit Field::store(int64_t number) {
  if (column_->type == FieldType::kInteger) return store_scaled(*column_, number, slot_);
  if (is_real(*column_)) return store_real(*column_, number, slot_);
  return store(std::to_string(number));
}

Fit Field::store(double number) {
  if (is_real(*column_)) return store_real(*column_, number, slot_);
  // NaN is refused before it is turned into text, as it has no decimal form.
  return std::isnan(number) ? Fit::kInvalid : store(fixed_text(number));
}

Fit Field::store(std::string_view text) {
  if (column_->is_string()) return store_string(text);
  if (is_real(*column_)) {
    const std::optional<double> number = parse_real(text);
    return number ? store(*number) : Fit::kInvalid;
  }
  // Relies on the order of FieldType: with strings and reals dealt with above, the types up to
  // kDecimal are exact numbers and the others temporal.
  return column_->type <= FieldType::kDecimal ? store_exact_number(*column_, text, slot_)
                                              : store_temporal(*column_, text, slot_);
}

Fit Field::store_string(std::string_view text) {
  std::string_view kept = cut_to_length(*column_, text);
  const bool is_padded = column_->type == FieldType::kChar;
  if (is_padded && column_->charset) kept = without_trailing_blanks(kept);
  string_.assign(kept);
  // A CHAR column without a charset is filled up with zero bytes to its full length. This has to
  // happen before the slot is written, since resizing may move the bytes it refers to.
  if (is_padded && !column_->charset) string_.resize(column_->length, '\0');
  write_unaligned(slot_, dfield_t::of(string_));

  // A text of unchanged size was neither cut nor padded and needs no comparison. Otherwise the
  // sign tells on which side of the text the stored value lies.
  const int order =
      string_.size() == text.size() ? 0 : cmp_data_data(*column_, dfield_t::of(string_), dfield_t::of(text));
  if (order == 0) return Fit::kExact;
  return order < 0 ? Fit::kBelow : Fit::kAbove;
}

Fit Field::store_time(const MYSQL_TIME& time, unsigned fraction_digits) {
  const bool has_date = time.time_type != MYSQL_TIME::Kind::kTime;
  std::string text = has_date ? fmt::format("{:04}-{:02}-{:02}", time.year, time.month, time.day) : "";
  if (time.time_type != MYSQL_TIME::Kind::kDate) {
    // A TIME column takes the time of day alone, so the date is dropped again.
    if (column_->type == FieldType::kTime) text.clear();
    const char* lead = time.neg ? "-" : text.empty() ? "" : " ";
    text += fmt::format("{}{:02}:{:02}:{:02}", lead, time.hour, time.minute, time.second);
    // A temporal column has a precision of its own.
    const unsigned digits = column_->is_string() ? std::min(fraction_digits, 6u) : 6;
    // With 3 digits, 45000 microseconds give .045000, of which the first 4 characters are kept:
    // .045.
    if (digits > 0) text += fmt::format(".{:06}", time.second_part).substr(0, 1 + digits);
  }
  return store(text);
}

Fit Field::store_timestamp(const timeval& time) {
  std::tm utc{};
  // Times before the epoch are stored as the day before it. gmtime_r fails if the year does not
  // fit its int.
  if (!gmtime_r(&time.tv_sec, &utc) || time.tv_sec < 0) return store(time.tv_sec < 0 ? "1969-12-31" : "infinity");
  if (time.tv_sec == 0 && time.tv_usec == 0) return store("0000-00-00");
  const auto part = [](auto value) { return static_cast<unsigned>(value); };
  return store_time({part(utc.tm_year) + 1900, part(utc.tm_mon + 1), part(utc.tm_mday), part(utc.tm_hour),
                     part(utc.tm_min), part(utc.tm_sec), part(time.tv_usec)},
                    6);
}

// For strings the Fit is not used: padding and the loss of trailing blanks are accepted, while
// lost characters or malformed text are not.
bool Field::store_strict(std::string_view text) {
  const Fit fit = store(text);
  if (column_->is_string()) {
    if (!column_->charset) return text.size() <= string_.size();
    return without_trailing_blanks(text).size() <= string_.size() && is_well_formed(column_->charset, text);
  }
  // From here on the text is known to parse, because a failed parse would have given kInvalid.
  if (fit == Fit::kExact || fit == Fit::kInvalid || column_->type != FieldType::kFloat) return fit == Fit::kExact;
  // The shortest text of the greatest float lies a little above it.
  return std::abs(*parse_real(text)) <= 3.4028235e38;
}

Row::Row(std::span<const ColumnDef> columns) {
  // One null bit per column, rounded up to bytes: 9 columns take 2 bytes, and column 8 uses the
  // lowest bit of the second.
  const size_t null_bytes = (columns.size() + 7) / 8;
  size_t length = null_bytes;
  for (const ColumnDef& column : columns) length += slot_size(column);
  // The buffer gets its full size before any field points into it, and must not grow afterwards.
  buffer_.resize(length);

  char* slot = buffer_.data() + null_bytes;
  fields_.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); slot += slot_size(columns[i++])) {
    fields_.emplace_back(columns[i], slot, &buffer_[i / 8], 1 << i % 8);
    if (columns[i].is_string()) fields_.back().set_value(dfield_t::of({}));
  }
}

}  // namespace velmora::host
