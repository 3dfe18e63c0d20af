#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "convert.h"
#include "decimal_text.h"

namespace velmora::host {
namespace {

template <class T>
Fit fit_of(T stored, T given) {
  if (stored == given) return Fit::kExact;
  return stored < given ? Fit::kBelow : Fit::kAbove;
}

/// The fit of a number that was moved towards zero.
Fit cut_fit(const DecimalText& number) { return number.negative ? Fit::kAbove : Fit::kBelow; }

Fit store_narrow(const ColumnDef& column, const DecimalText& number, char* slot) {
  // 21 digits are beyond every column, and times 10^18 still within 128 bits when the first of them is 1.
  constexpr std::string_view kOutOfRange = "100000000000000000000";
  __int128 scaled = 0;
  for (const char digit : number.integer.size() < kOutOfRange.size() ? number.integer : kOutOfRange) {
    scaled = scaled * 10 + (digit - '0');
  }
  scaled = scaled * kPowersOfTen[column.scale] + number.fraction_at(column.scale);
  const Fit fit = store_scaled(column, number.negative ? -scaled : scaled, slot);
  return fit == Fit::kExact && number.is_finer_than(column.scale) ? cut_fit(number) : fit;
}

Fit store_words(const ColumnDef& column, DecimalText number, char* slot) {
  const std::string nines(column.length, '9');
  const size_t integer_digits = column.length - column.scale;
  bool is_cut = number.is_finer_than(column.scale);
  if (number.negative && column.is_unsigned) {
    is_cut = !number.integer.empty() || number.is_finer_than(0);
    number.integer = number.fraction = {};
  } else if (number.integer.size() > integer_digits) {
    is_cut = true;
    number.integer = std::string_view(nines).substr(0, integer_digits);
    number.fraction = nines;
  }
  my_decimal decimal = number.to_words(integer_digits, column.scale);
  for (int32_t& word : decimal.buf) word = decimal.sign ? -word : word;
  std::memcpy(slot, decimal.buf.data(), column.width);
  return is_cut ? cut_fit(number) : Fit::kExact;
}

template <class T>
Fit store_as(long double number, char* slot) {
  constexpr long double kMax = std::numeric_limits<T>::max();
  const auto stored = static_cast<T>(std::clamp(number, -kMax, kMax));
  write_unaligned(slot, stored);
  return fit_of<long double>(stored, number);
}

}  // namespace

Fit store_scaled(const ColumnDef& column, __int128 scaled, char* slot) {
  const bool is_integer = column.type == FieldType::kInteger;
  const __int128 max =
      (is_integer ? __int128{1} << (8 * column.length - !column.is_unsigned) : kPowersOfTen[column.length]) - 1;
  const __int128 stored = std::clamp(scaled, column.is_unsigned ? 0 : -max - is_integer, max);
  visit_number(column.storage, [&]<class T>(T) { write_unaligned(slot, static_cast<T>(stored)); });
  return fit_of(stored, scaled);
}

Fit store_exact_number(const ColumnDef& column, std::string_view text, char* slot) {
  const DecimalText number(text);
  if (number.is_whole_text) {
    return is_number(column.storage) ? store_narrow(column, number, slot) : store_words(column, number, slot);
  }
  const std::optional<double> real = parse_real(text);
  if (!real) return Fit::kInvalid;
  // A decimal NaN sorts after every number.
  constexpr double kMax = std::numeric_limits<double>::max();
  return store_exact_number(column, fixed_text(std::isnan(*real) ? kMax : std::clamp(*real, -kMax, kMax)), slot);
}

Fit store_real(const ColumnDef& column, long double number, char* slot) {
  if (std::isnan(number)) return Fit::kInvalid;
  return column.storage == Storage::kFloat ? store_as<float>(number, slot) : store_as<double>(number, slot);
}

std::optional<double> parse_real(std::string_view text) {
  take_char(text, '+');
  double number = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
  if (error != std::errc{} || end != text.end()) return std::nullopt;
  return number;
}

}  // namespace velmora::host
