// Columns and blocks from literals, and back to text that a test can compare and print:
//
//   const DataBlock block = block_of({int4s({1, null}), texts({"a", "b"}), decimals({"1.50", "-2"})});
//   EXPECT_THAT(rows_of(block), ElementsAre("1|a|1.5", "NULL|b|-2"));
#pragma once

#include <fmt/format.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/overloaded.h"
#include "base/panic.h"
#include "column/datablock.h"
#include "column/mutable_column.h"
#include "typ/decimal/byte_form.h"

namespace velmora {
namespace test {

inline constexpr std::nullopt_t null = std::nullopt;

// An empty optional is a NULL cell.
template <class T>
using Cells = std::vector<std::optional<T>>;

template <ColumnType Type>
Column column_of(const Cells<Native<Type>>& cells) {
  MutableArray<Native<Type>> array;
  for (const auto& cell : cells) cell ? array.push(*cell) : array.push_null();
  return {Type, array.freeze()};
}

// These are references to instantiations, so the parameter type is already fixed and a braced list
// such as {1, null} converts to Cells. DECIMAL has functions of its own below, because its cells
// need converting first.
inline constexpr auto& bools = column_of<ColumnType::BOOL>;
inline constexpr auto& int2s = column_of<ColumnType::INT2>;
inline constexpr auto& int4s = column_of<ColumnType::INT4>;
inline constexpr auto& int8s = column_of<ColumnType::INT8>;
inline constexpr auto& float4s = column_of<ColumnType::FLOAT4>;
inline constexpr auto& float8s = column_of<ColumnType::FLOAT8>;
inline constexpr auto& dates = column_of<ColumnType::DATE>;
inline constexpr auto& times = column_of<ColumnType::TIME>;
inline constexpr auto& timestamps = column_of<ColumnType::TIMESTAMP>;
inline constexpr auto& timestamptzs = column_of<ColumnType::TIMESTAMPTZ>;
inline constexpr auto& intervals = column_of<ColumnType::INTERVAL>;
inline constexpr auto& texts = column_of<ColumnType::BINARY>;

/// The byte form of "NaN" or of a plain number of any length, such as "-12.50".
inline std::string decimal_bytes(std::string_view text) {
  // Four single bytes, which a little-endian machine reads as two 16-bit words: the sign
  // NUMERIC_NAN and a zero weight.
  if (text == "NaN") return {NUMERIC_NAN, 0, 0, 0};
  const bool negative = text.starts_with('-');
  text.remove_prefix(negative ? 1 : 0);
  // Without a point this is the length of the text. The fraction's start is therefore clamped
  // below, as substr throws when it starts beyond the end.
  const size_t point = std::min(text.find('.'), text.size());
  // Lines the digits up in groups of four around the point. Zeros on the left fill the whole part
  // to point / 4 + 1 groups, and "000" on the right completes a last group of the fraction.
  // "-12.50" has lost its sign here and gives "0012" + "50" + "000".
  const std::string places = fmt::format("{:0>{}}{}000", text.substr(0, point), point / 4 * 4 + 4,
                                         text.substr(std::min(point + 1, text.size())));
  // Sign and weight come first, then the base-10000 digits. The weight is the power of 10000 of
  // the first group, so it has to agree with the padding above: 0 for up to three whole digits, 1
  // for four to seven.
  std::vector<int16_t> words = {static_cast<int16_t>(negative ? -1 : 1), static_cast<int16_t>(point / 4)};
  // Stops before an incomplete group, which can only be padding. "001250000" gives 12 and 5000,
  // and its last zero is dropped.
  for (size_t i = 0; i + 4 <= places.size(); i += 4) words.push_back(static_cast<int16_t>(stoi(places.substr(i, 4))));
  return canonical_decimal({reinterpret_cast<const char*>(words.data()), 2 * words.size()}).value();
}

/// The inverse of `decimal_bytes`, without spare zeros.
inline std::string decimal_text(std::string_view bytes) {
  check(canonical_decimal(bytes) == bytes, "a DECIMAL value is not in canonical form");
  const DecimalBytes form(bytes);
  if (form.sign() == NUMERIC_NAN) return "NaN";
  const auto count = static_cast<int>(form.digit_count());
  std::string text;
  // The range is stretched to include weight 0, so the units group and its point are written even
  // for a pure fraction or for zero. Groups that the form does not store come out as 0000: 0.5,
  // held as 5000 at weight -1, becomes "0000.5000".
  for (int weight = std::max<int>(form.weight(), 0); weight >= std::min(form.weight() - count + 1, 0); --weight) {
    const int index = form.weight() - weight;
    text += fmt::format("{:04}{}", index >= 0 && index < count ? form.digit(index) : 0, weight == 0 ? "." : "");
  }
  // Removes leading zeros but keeps one digit before the point, so "0000.5000" becomes "0.5000".
  // The point also shields the zeros of a whole number from the next step: "100." stays as it is
  // and then loses only the point.
  text.erase(0, std::min(text.find_first_not_of('0'), text.find('.') - 1));
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return form.sign() < 0 ? "-" + text : text;
}

/// A DECIMAL column in the byte form.
inline Column decimals(const Cells<std::string_view>& cells) {
  MutableBinaryArray array;
  for (const auto& cell : cells) cell ? array.push(decimal_bytes(*cell)) : array.push_null();
  return {ColumnType::DECIMAL, array.freeze()};
}

/// A DECIMAL column in the scaled form: `scaled_decimals(2, {150})` holds 1.5.
inline Column scaled_decimals(int scale, const Cells<int64_t>& unscaled) {
  // The INT8 column supplies both the integers and their NULLs.
  return Column(ScaledDecimalArray(int8s(unscaled).as_primitive<int64_t>(), scale));
}

inline DataBlock block_of(std::vector<Column> columns) { return DataBlock::from_columns(std::move(columns)); }

/// NULL, true, 5, 1.5, abc; dates and times as their numbers, and an interval as month:day:ns.
inline std::string cell_text(const std::optional<Value>& value) {
  if (!value) return "NULL";
  // Handled ahead of the visit so that the scaled form and the byte form of one number give the
  // same text.
  if (value->type() == ColumnType::DECIMAL) return decimal_text(value->unwrap_decimal());
  return std::visit(Overloaded{
                        [](MonthDayNano span) { return fmt::format("{}:{}:{}", span.month, span.day, span.ns); },
                        [](auto native) { return fmt::format("{}", native); },
                    },
                    value->payload());
}

inline std::vector<std::string> rows_of(const Column& column) {
  std::vector<std::string> rows;
  for (size_t row = 0; row < column.len(); ++row) rows.push_back(cell_text(column.value_at(row)));
  return rows;
}

/// The cells of each row, joined by '|'.
inline std::vector<std::string> rows_of(const DataBlock& block) {
  // Each row starts as an empty string, so a block without columns still gives one entry per row.
  std::vector<std::string> rows(block.num_rows());
  // The separator is empty for the first column and becomes "|" after it.
  for (std::string_view separator; const Column& column : block.columns()) {
    check(column.len() == rows.size(), "the columns of a block differ in length");
    for (size_t row = 0; row < rows.size(); ++row) rows[row].append(separator).append(cell_text(column.value_at(row)));
    separator = "|";
  }
  return rows;
}

/// The type and the rows in one line, such as "INT4[1, NULL]".
inline std::string text_of(const Column& column) {
  return fmt::format("{}[{}]", column.atttype(), fmt::join(rows_of(column), ", "));
}

}  // namespace test

// GoogleTest finds PrintTo by argument-dependent lookup, so these stand in velmora itself and not
// in test.
inline void PrintTo(ColumnType type, std::ostream* out) { *out << name_of(type); }
inline void PrintTo(const Value& value, std::ostream* out) { *out << value.debug_string(); }
inline void PrintTo(const MatValue& value, std::ostream* out) { *out << value.debug_string(); }
inline void PrintTo(const Column& column, std::ostream* out) { *out << test::text_of(column); }
inline void PrintTo(const DataBlock& block, std::ostream* out) { *out << block.debug_string(); }

}  // namespace velmora
