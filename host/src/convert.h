// Turning a given value into the stored value of a column. What the column cannot hold becomes its neighbour in the
// column's order: digits are cut off, and a value out of range becomes the nearer extreme.
#pragma once

#include <optional>
#include <string_view>

#include "host/field.h"

namespace velmora::host {

// Each writes `column.width` bytes to `slot`.

/// For integer and DECIMAL columns. `scaled` is the value times 10^scale; the column must not be a wide DECIMAL.
Fit store_scaled(const ColumnDef& column, __int128 scaled, char* slot);
Fit store_exact_number(const ColumnDef& column, std::string_view text, char* slot);
/// For FLOAT and DOUBLE columns. A long double holds every 64-bit integer.
Fit store_real(const ColumnDef& column, long double number, char* slot);
/// For DATE, TIME, DATETIME and TIMESTAMP columns.
Fit store_temporal(const ColumnDef& column, std::string_view text, char* slot);

/// Nothing unless the whole text is a number that a double can approach.
std::optional<double> parse_real(std::string_view text);

}  // namespace velmora::host
