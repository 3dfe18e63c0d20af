#include "host/datum.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "decimal_text.h"
#include "host/temporal.h"

namespace velmora::host {
namespace {

/// Rounds half away from zero.
int64_t saturating_round(const DecimalText& number) {
  constexpr __int128 kLimit = __int128{1} << 63;
  __int128 magnitude = number.fraction_at(1) >= 5;
  __int128 whole = 0;
  for (const char digit : number.integer) whole = std::min(whole * 10 + (digit - '0'), kLimit);
  magnitude += whole;
  return static_cast<int64_t>(std::clamp(number.negative ? -magnitude : magnitude, -kLimit, kLimit - 1));
}

}  // namespace

int64_t Datum::val_int() const {
  if (column_->type == FieldType::kInteger) {
    return visit_number(column_->storage,
                        [&]<class T>(T) { return static_cast<int64_t>(read_unaligned<T>(stored_.data())); });
  }
  std::string buffer;
  return saturating_round(DecimalText(number_text(buffer)));
}

double Datum::val_real() const {
  if (column_->type <= FieldType::kDouble) {
    return visit_number(column_->storage,
                        [&]<class T>(T) { return static_cast<double>(read_unaligned<T>(stored_.data())); });
  }
  std::string buffer;
  std::string_view text = number_text(buffer);
  take_char(text, '+');
  double value = 0;
  std::from_chars(text.begin(), text.end(), value);
  return std::isfinite(value) ? value : 0;
}

std::string_view Datum::val_str(std::string& buffer) const {
  if (column_->is_string()) return stored_;
  if (column_->type == FieldType::kDecimal) return buffer = decimal_text();
  if (column_->type > FieldType::kDecimal) return buffer = temporal_text();
  return buffer = visit_number(column_->storage,
                               [&]<class T>(T) { return fmt::format("{}", read_unaligned<T>(stored_.data())); });
}

my_decimal Datum::val_decimal() const {
  if (column_->type == FieldType::kDecimal) return stored_decimal();
  constexpr size_t kMaxDigits = my_decimal::kWords * kDigitsPerWord;
  std::string buffer;
  DecimalText number(number_text(buffer));
  if (number.integer.size() > kMaxDigits) number.integer = buffer.assign(kMaxDigits, '9');
  const size_t fraction_room = kMaxDigits - words_for_digits(number.integer.size()) * kDigitsPerWord;
  return number.to_words(number.integer.size(), std::min(number.fraction.size(), fraction_room));
}

int64_t Datum::val_date_temporal() const {
  switch (column_->type) {
    case FieldType::kDate: return pack_datetime(read_unaligned<int32_t>(stored_.data()), 0);
    case FieldType::kDatetime:
    case FieldType::kTimestamp: return read_unaligned<int64_t>(stored_.data());
    default: return 0;
  }
}

int64_t Datum::val_time_temporal() const {
  if (column_->type == FieldType::kTime) return read_unaligned<int64_t>(stored_.data());
  return packed_clock_of(val_date_temporal());
}

std::string_view Datum::number_text(std::string& buffer) const {
  switch (column_->type) {
    case FieldType::kFloat:
    case FieldType::kDouble: return buffer = fixed_text(val_real());
    case FieldType::kTime: std::erase(buffer = temporal_text(), ':'); return buffer;
    case FieldType::kDate:
    case FieldType::kDatetime:
    case FieldType::kTimestamp:
      std::erase_if(buffer = temporal_text(), [](char c) { return !is_digit(c) && c != '.'; });
      return buffer;
    default: {
      const std::string_view text = val_str(buffer);
      return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    }
  }
}

my_decimal Datum::stored_decimal() const {
  const unsigned integer_digits = column_->length - column_->scale;
  if (column_->is_scaled_decimal()) return DecimalText(decimal_text()).to_words(integer_digits, column_->scale);
  my_decimal decimal{.intg = integer_digits, .frac = column_->scale};
  std::memcpy(decimal.buf.data(), stored_.data(), stored_.size());
  for (int32_t& word : decimal.buf) {
    decimal.sign |= word < 0;
    word = std::abs(word);
  }
  return decimal;
}

std::string Datum::decimal_text() const {
  const size_t scale = column_->scale;
  bool negative = false;
  std::string digits;
  if (column_->is_scaled_decimal()) {
    const auto scaled = read_unaligned<int64_t>(stored_.data());
    negative = scaled < 0;
    digits = fmt::format("{:0{}}", std::abs(scaled), scale + 1);
  } else {
    const my_decimal decimal = stored_decimal();
    negative = decimal.sign;
    digits = "0";
    for (size_t word = 0; word < stored_.size() / sizeof(int32_t); ++word) {
      digits += fmt::format("{:09}", decimal.buf[word]);
    }
    digits.resize(digits.size() - words_for_digits(scale) * kDigitsPerWord + scale);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - scale - 1));
  }
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  return negative ? "-" + digits : digits;
}

std::string Datum::temporal_text() const {
  std::string text;
  if (column_->type != FieldType::kTime) {
    const MYSQL_TIME date = TIME_from_longlong_datetime_packed(val_date_temporal());
    text = fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
    if (column_->type == FieldType::kDate) return text;
    text += ' ';
  }
  const MYSQL_TIME time = TIME_from_longlong_time_packed(val_time_temporal());
  text += fmt::format("{}{:02}:{:02}:{:02}", time.neg ? "-" : "", time.hour, time.minute, time.second);
  if (column_->scale > 0) text += fmt::format(".{:06}", time.second_part).substr(0, 1 + column_->scale);
  return text;
}

}  // namespace velmora::host
