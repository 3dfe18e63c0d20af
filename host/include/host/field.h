// A column's place in a row buffer, and the conversions that store values there.
//
// A row has a fixed length: null bits, then one slot per column. The slot of a string holds a length and a pointer,
// and whoever filled the slot keeps the bytes.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/column.h"
#include "host/datum.h"
#include "host/temporal.h"

namespace velmora::host {

/// How a stored value relates to the given one. The column has no value between the two.
enum class Fit : uint8_t {
  kExact,
  kBelow,    ///< the stored value is the smaller
  kAbove,    ///< the stored value is the greater
  kInvalid,  ///< the given value has no place in the column's order; the slot's content is unspecified
};

class Field {
 public:
  Field(const ColumnDef& column, char* slot, char* null_byte, uint8_t null_bit)
      : column_(&column), slot_(slot), null_byte_(null_byte), null_bit_(column.nullable ? null_bit : 0) {}

  const ColumnDef& column() const { return *column_; }
  const char* field_name() const { return column_->name.c_str(); }

  bool is_null() const { return *null_byte_ & null_bit_; }
  /// Does nothing to a NOT NULL column.
  void set_null() { *null_byte_ = static_cast<char>(*null_byte_ | null_bit_); }
  void set_notnull() { *null_byte_ = static_cast<char>(*null_byte_ & ~null_bit_); }

  dfield_t value() const {
    if (is_null()) return dfield_t::null();
    return column_->is_string() ? read_unaligned<dfield_t>(slot_) : dfield_t{slot_, column_->width};
  }
  /// Takes a stored value of this column. The bytes of a string are not copied.
  void set_value(dfield_t value);
  std::optional<Datum> datum() const {
    if (is_null()) return std::nullopt;
    return Datum(*column_, value().bytes());
  }

  // The stores convert to the column's type and leave the null bit alone.
  Fit store(int64_t number);
  Fit store(double number);
  /// Parses a number, or a date or time. Dates may end in " BC", or be "infinity" or "-infinity".
  Fit store(std::string_view text);
  Fit store_time(const MYSQL_TIME& time, unsigned fraction_digits);
  /// Only for a TIMESTAMP column.
  Fit store_timestamp(const timeval& time);
  /// False when the text is not a value of the column: more would be lost than padding or a float's last digits.
  bool store_strict(std::string_view text);

 private:
  Fit store_string(std::string_view text);

  const ColumnDef* column_;
  char* slot_;
  char* null_byte_;
  uint8_t null_bit_;
  /// The bytes of the string that was stored last.
  std::string string_;
};

/// A row buffer with a field for each column. The columns must outlive it.
class Row {
 public:
  explicit Row(std::span<const ColumnDef> columns);
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  size_t size() const { return fields_.size(); }
  Field& operator[](size_t column) { return fields_[column]; }
  const Field& operator[](size_t column) const { return fields_[column]; }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }

 private:
  std::vector<char> buffer_;
  std::vector<Field> fields_;
};

}  // namespace velmora::host
