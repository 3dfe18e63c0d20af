// Reading a stored value as any of the SQL layer's value kinds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/column.h"

namespace velmora::host {

/// A decimal number in words of nine digits: the integer part aligned to the right, then the fraction to the left.
struct my_decimal {
  static constexpr unsigned kWords = 9;

  bool sign = false;
  /// Digits before and after the point.
  unsigned intg = 0, frac = 0;
  std::array<int32_t, kWords> buf{};
};

/// A stored value that is not NULL, with its column. Every conversion works on every type, as in SQL: a text counts
/// as the number that it begins with, and a temporal value as the number that its digits spell.
class Datum {
 public:
  Datum(const ColumnDef& column, std::string_view stored) : column_(&column), stored_(stored) {}

  /// Rounds, and saturates; a BIGINT UNSIGNED keeps its bits.
  int64_t val_int() const;
  double val_real() const;
  /// The stored bytes of a string; the text of any other value, written to `buffer`.
  std::string_view val_str(std::string& buffer) const;
  my_decimal val_decimal() const;
  /// The packed date-time, or 0 for a type without a date.
  int64_t val_date_temporal() const;
  /// The packed time, or 0 for a type without a time.
  int64_t val_time_temporal() const;

 private:
  std::string_view number_text(std::string& buffer) const;
  std::string decimal_text() const;
  std::string temporal_text() const;
  my_decimal stored_decimal() const;

  const ColumnDef* column_;
  std::string_view stored_;
};

}  // namespace velmora::host
