/*
 * Parses one column of a CREATE TABLE statement in two stages. parse_column reads the name, the
 * type with its size, and the attributes up to the comma or parenthesis, which it leaves to the
 * caller. The character set stays open at that point, because the table's own clauses follow the
 * column list. Once they are known, resolve picks the collation and completes a copy of the
 * definition. Types and attributes that are not recognised end the parse with an error.
 */
#include "dump/column_parser.h"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

#include "dump/dump_error.h"

namespace velmora::host {
namespace {

constexpr uint32_t kMaxDecimalDigits = 65;
constexpr uint32_t kMaxDecimalScale = 30;
constexpr uint32_t kMaxFractionDigits = 6;
constexpr uint32_t kMaxFloatBits = 24;
constexpr uint32_t kMaxCharLength = 255;
constexpr uint32_t kMaxVarcharBytes = 65535;

struct TypeName {
  std::string_view name;
  FieldType type;
  /// `ColumnDef::length` unless the definition gives one.
  uint32_t length = 0;
  // Tells char from binary and text from blob, which share a FieldType; resolve looks up a
  // character set only where this is set.
  bool is_text = false;
};

using enum FieldType;
constexpr TypeName kTypeNames[] = {
    {"tinyint", kInteger, 1},
    {"bool", kInteger, 1},
    {"boolean", kInteger, 1},
    {"smallint", kInteger, 2},
    {"mediumint", kInteger, 3},
    {"int", kInteger, 4},
    {"integer", kInteger, 4},
    {"bigint", kInteger, 8},
    {"float", kFloat},
    {"double", kDouble},
    {"real", kDouble},
    {"decimal", kDecimal, 10},
    {"dec", kDecimal, 10},
    {"numeric", kDecimal, 10},
    {"date", kDate},
    {"time", kTime},
    {"datetime", kDatetime},
    {"timestamp", kTimestamp},
    {"char", kChar, 1, true},
    {"binary", kChar, 1},
    {"varchar", kVarchar, 0, true},
    {"varbinary", kVarchar},
    {"tinytext", kBlob, 0xFF, true},
    {"text", kBlob, 0xFFFF, true},
    {"mediumtext", kBlob, 0xFF'FFFF, true},
    {"longtext", kBlob, 0xFFFF'FFFF, true},
    {"tinyblob", kBlob, 0xFF},
    {"blob", kBlob, 0xFFFF},
    {"mediumblob", kBlob, 0xFF'FFFF},
    {"longblob", kBlob, 0xFFFF'FFFF},
};

/// Applies the numbers in parentheses after a type's name. False when they are out of range.
bool apply_size(ColumnDef& column, uint32_t first, std::optional<uint32_t> second) {
  switch (column.type) {
    case kInteger:
    case kDouble: return true;  // how to display it
    case kFloat:
      // float(30) becomes a double and float(24) stays a float. With two numbers, as in
      // float(30,4), the first is not a count of bits, so the type is kept.
      if (!second && first > kMaxFloatBits) column.type = kDouble;
      return true;
    case kDecimal:
      column.length = first;
      column.scale = second.value_or(0);
      // decimal(10,2) passes. decimal(5,6) does not, since the scale may exceed neither the digits
      // nor kMaxDecimalScale. The column is already changed when this gives false, so the caller
      // must give up on it.
      return first >= 1 && first <= kMaxDecimalDigits && second.value_or(0) <= std::min(first, kMaxDecimalScale);
    case kDate: return false;
    case kChar:
    case kVarchar: column.length = first; return first <= (column.type == kChar ? kMaxCharLength : kMaxVarcharBytes);
    // The size can only raise the type's own length: text(100) keeps 65535.
    case kBlob: column.length = std::max(column.length, first); return true;
    // Left over are time, datetime and timestamp, whose number is the count of fraction digits:
    // datetime(3) gets scale 3, datetime(7) is refused.
    default: column.scale = first; return first <= kMaxFractionDigits;
  }
}

void parse_type(SqlLexer& sql, ParsedColumn& column) {
  const auto* type = std::ranges::find_if(kTypeNames, [&](const TypeName& each) { return sql.at(each.name); });
  if (type == std::end(kTypeNames)) sql.fail(fmt::format("the column type '{}' is not supported", sql.text()));
  sql.advance();
  if (type->type == kDouble) sql.take("precision");
  column.definition.type = type->type;
  // Must precede apply_size, which compares a blob's size with this length and leaves it alone for
  // types such as int(11).
  column.definition.length = type->length;
  column.is_text = type->is_text;

  // The zero length in kTypeNames is no default for varchar and varbinary, so they cannot go
  // without a size.
  if (type->type == kVarchar && !sql.at("(")) sql.fail_unexpected("a length");
  if (!sql.take("(")) return;
  const uint32_t first = sql.take_number();
  const auto second = sql.take(",") ? std::optional(sql.take_number()) : std::nullopt;
  if (!apply_size(column.definition, first, second)) sql.fail(fmt::format("{} cannot have this size", type->name));
  sql.expect(")");
}

/// Skips a DEFAULT or ON UPDATE value, which loaded rows never need: a literal, a call or an expression in parentheses.
void skip_value(SqlLexer& sql) {
  while (sql.take("-") || sql.take("+") || sql.take(".")) continue;
  sql.skip_term();
  if (sql.at("(")) sql.skip_term();
  // What is left of a number, or the string after a prefix such as x or _binary.
  while (sql.at(".") || sql.at("-") || sql.at("+") || sql.at_literal()) sql.advance();
}

void parse_attribute(SqlLexer& sql, ParsedColumn& column) {
  ColumnDef& definition = column.definition;
  if (column.clauses.take(sql)) return;
  if (sql.take("unsigned") || sql.take("zerofill")) {
    definition.is_unsigned = true;
  } else if (sql.take("not")) {
    sql.expect("null");
    definition.nullable = false;
  } else if (sql.take("default") || (sql.take("on") && sql.take("update"))) {
    skip_value(sql);
  } else if (sql.take("comment") || sql.take("check")) {
    sql.skip_term();
  } else if (sql.take("primary") || sql.at("key")) {
    // PRIMARY has been passed by now but a bare KEY has not, so this one call completes both
    // spellings.
    sql.expect("key");
    column.is_primary_key = true;
  } else if (sql.take("unique")) {
    sql.take("key");
    column.is_unique_key = true;
  } else if (sql.take("binary")) {
    column.has_binary_order = true;
  } else if (sql.at("generated") || sql.at("as")) {
    sql.fail("generated columns are not supported");
  } else if (!sql.take("null") && !sql.take("signed") && !sql.take("auto_increment") && !sql.take("invisible")) {
    sql.fail(fmt::format("the column attribute '{}' is not supported", sql.text()));
  }
}

std::string collation_name(const CharsetClauses& clauses, bool has_binary_order) {
  // BINARY outranks a COLLATE clause: latin1 with BINARY gives latin1_bin. Without either, the
  // character set's default collation is used. An unknown character set comes back under its own
  // name, for resolve to report.
  std::string charset = clauses.charset.empty() ? "utf8mb4" : clauses.charset;
  if (charset == "binary") return charset;
  if (has_binary_order) return charset + "_bin";
  if (!clauses.collation.empty()) return clauses.collation;
  const char* name = get_default_collation_name(charset.c_str());
  return name ? name : charset;
}

/// Only where a byte below 128 is always that ASCII character can a dump be split into fields.
bool is_supported(CHARSET_INFO* collation) {
  const CollationTraits traits = my_collation_traits(collation);
  return traits.utf8 || traits.max_char_bytes == 1;
}

}  // namespace

bool CharsetClauses::take(SqlLexer& sql) {
  const bool is_collation = sql.take("collate");
  if (!is_collation && !sql.take("charset")) {
    // Nothing has been consumed when this gives false, so parse_attribute can go on to try other
    // attributes at the same place.
    if (!sql.take("character")) return false;
    sql.expect("set");
  }
  sql.take("=");
  (is_collation ? collation : charset) = to_lower_case(sql.take_name());
  return true;
}

ColumnDef ParsedColumn::resolve(const CharsetClauses& of_table) const {
  ColumnDef column = definition;
  // One clause of its own detaches a column from both of the table's. In a table with COLLATE
  // utf8mb4_bin, a column with just CHARSET latin1 gets latin1's default collation.
  const std::string name = collation_name(clauses.empty() ? of_table : clauses, has_binary_order);
  if (is_text && name != "binary") {
    column.charset = get_collation_by_name(name.c_str());
    if (!column.charset || !is_supported(column.charset)) {
      throw DumpError(offset, fmt::format("the character set or collation '{}' is not supported", name));
    }
  }
  column.choose_storage();
  return column;
}

ParsedColumn parse_column(SqlLexer& sql) {
  // Columns accept NULL unless NOT NULL follows. The offset is kept because resolve may fail long
  // after the lexer has moved on.
  ParsedColumn column{.definition = {.nullable = true}, .offset = sql.offset()};
  column.definition.name = sql.take_name();
  parse_type(sql, column);
  while (!sql.at(",") && !sql.at(")") && !sql.at_end()) parse_attribute(sql, column);
  return column;
}

}  // namespace velmora::host
