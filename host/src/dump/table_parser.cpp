/*
 * Turns the SQL text of a dumped table into a TableDefinition. parse_table_definition() walks the
 * statements and hands the CREATE TABLE to a CreateTableParser, which reads on with the same lexer
 * and collects columns and keys in the order they appear. Only when the table options have been
 * read does resolve() build the final columns and look up the columns of the keys by name.
 */
#include "dump/table_parser.h"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

#include "dump/column_parser.h"
#include "dump/dump_error.h"

namespace velmora::host {
namespace {

constexpr size_t kMaxColumns = 1017;
constexpr size_t kMaxKeyStringBytes = 65535;

struct ParsedKey {
  // Keys are checked after the lexer has moved on, so errors need the place where the key began.
  size_t offset;
  /// Empty when the key takes the name of its first column.
  std::string name;
  bool is_unique = false;
  std::vector<std::string> columns;
};

// Ignores letter case, and gives end() if no element has the name.
template <class List>
auto find_named(List& list, std::string_view name) {
  return std::ranges::find_if(list, [&](const auto& each) { return innobase_strcasecmp(each.name, name) == 0; });
}

// Returns the position of the column in the table. It also changes the table: a column of the
// primary key becomes NOT NULL, whether or not its definition said so.
unsigned resolve_key_column(TableDefinition& table, const ParsedKey& key, const std::string& name) {
  const auto column = find_named(table.columns, name);
  if (column == table.columns.end()) throw DumpError(key.offset, fmt::format("the key column '{}' is unknown", name));
  if (column->type == FieldType::kBlob || column->width > kMaxKeyStringBytes) {
    throw DumpError(key.offset, fmt::format("the column '{}' is too long for a key", name));
  }
  if (key.name == kPrimaryKeyName) column->nullable = false;
  return column - table.columns.begin();
}

// Expects at least one column in the key, which parse_key_columns() and add_column() both provide.
void add_key(TableDefinition& table, const ParsedKey& parsed) {
  KeyDefinition key{.name = parsed.name.empty() ? parsed.columns.front() : parsed.name, .is_unique = parsed.is_unique};
  // A key without a name takes that of its first column, then tries suffixes: if a is taken it
  // becomes a_2, and if that is taken too, a_3. A key with a name fails at the first clash, and so
  // does a second primary key.
  for (int suffix = 2; find_named(table.keys, key.name) != table.keys.end(); ++suffix) {
    if (!parsed.name.empty()) throw DumpError(parsed.offset, fmt::format("the key '{}' is defined twice", key.name));
    key.name = fmt::format("{}_{}", parsed.columns.front(), suffix);
  }
  if (parsed.columns.size() > kMaxKeyParts) {
    throw DumpError(parsed.offset, fmt::format("a key has at most {} parts", kMaxKeyParts));
  }
  for (const std::string& name : parsed.columns) {
    const unsigned col_no = resolve_key_column(table, parsed, name);
    if (std::ranges::count(key.col_nos, col_no) > 0) {
      throw DumpError(parsed.offset, fmt::format("the column '{}' is in the key twice", name));
    }
    key.col_nos.push_back(col_no);
  }
  table.keys.push_back(std::move(key));
}

/// Reads what follows the words CREATE TABLE.
class CreateTableParser {
 public:
  explicit CreateTableParser(SqlLexer& sql) : sql_(sql) {}

  TableDefinition parse() {
    if (sql_.take("if")) {
      sql_.expect("not");
      sql_.expect("exists");
    }
    // The table is named after its files.
    do sql_.take_name();
    while (sql_.take("."));
    sql_.expect("(");
    do parse_element();
    while (sql_.take(","));
    sql_.expect(")");
    parse_options();
    return resolve();
  }

 private:
  bool at_constraint_kind() const {
    return sql_.at("primary") || sql_.at("unique") || sql_.at("foreign") || sql_.at("check");
  }

  // Moves by whole terms, so the commas inside CHECK (a IN (1, 2)) do not end the element.
  void skip_element() {
    while (!sql_.at(",") && !sql_.at(")")) sql_.skip_term();
  }

  void parse_element() {
    ParsedKey key{.offset = sql_.offset()};
    // The name after CONSTRAINT is optional: in CONSTRAINT UNIQUE (a) the next word is already the
    // kind. A name given later, behind the word KEY, replaces this one.
    if (sql_.take("constraint") && !at_constraint_kind()) key.name = sql_.take_name();
    if (sql_.at("foreign") || sql_.at("check")) return skip_element();
    if (sql_.at("fulltext") || sql_.at("spatial")) sql_.fail(to_lower_case(sql_.text()) + " keys are not supported");

    const bool is_primary = sql_.take("primary");
    key.is_unique = is_primary || sql_.take("unique");
    // PRIMARY and UNIQUE may stand without KEY. An element with none of these words is a column,
    // and nothing of it has been taken yet.
    if (!sql_.take("key") && !sql_.take("index") && !key.is_unique) return add_column();
    if (!sql_.at("(") && !sql_.at("using")) key.name = sql_.take_name();
    // Replaces whatever name was given, because resolve_key_column() recognizes the primary key by
    // this name.
    if (is_primary) key.name = kPrimaryKeyName;
    if (sql_.take("using")) sql_.take_name();
    key.columns = parse_key_columns();
    keys_.push_back(std::move(key));
    // Passes over what may follow the column list, such as a comment on the key.
    skip_element();
  }

  std::vector<std::string> parse_key_columns() {
    std::vector<std::string> names;
    sql_.expect("(");
    do {
      if (sql_.at("(")) sql_.fail("keys on expressions are not supported");
      names.push_back(sql_.take_name());
      if (sql_.at("(")) sql_.fail("prefix keys are not supported");
      if (sql_.at("desc")) sql_.fail("descending keys are not supported");
      sql_.take("asc");
    } while (sql_.take(","));
    sql_.expect(")");
    return names;
  }

  void add_column() {
    if (columns_.size() == kMaxColumns) sql_.fail(fmt::format("a table has at most {} columns", kMaxColumns));
    const ParsedColumn& column = columns_.emplace_back(parse_column(sql_));
    const std::vector names{column.definition.name};
    if (column.is_primary_key) keys_.push_back({column.offset, std::string(kPrimaryKeyName), true, names});
    // The empty name lets add_key() derive one from the column. A column marked both ways yields
    // two keys.
    if (column.is_unique_key) keys_.push_back({column.offset, "", true, names});
  }

  void parse_options() {
    // Leaves the semicolon to parse_table_definition().
    while (!sql_.at(";") && !sql_.at_end()) {
      if (sql_.at("partition")) sql_.fail("partitions are not supported");
      if (sql_.at("versioning")) sql_.fail("system versioning is not supported");
      if (!clauses_.take(sql_)) sql_.skip_term();
    }
  }

  TableDefinition resolve() const {
    TableDefinition table;
    if (columns_.empty()) sql_.fail("the table has no columns");
    for (const ParsedColumn& column : columns_) {
      if (find_named(table.columns, column.definition.name) != table.columns.end()) {
        throw DumpError(column.offset, fmt::format("the column '{}' is defined twice", column.definition.name));
      }
      // Must wait until here because the charset clauses of the table come after its columns.
      table.columns.push_back(column.resolve(clauses_));
    }
    // Comes after the loop over the columns, since add_key() looks them up in the table and may
    // change them.
    for (const ParsedKey& key : keys_) add_key(table, key);
    return table;
  }

  SqlLexer& sql_;
  std::vector<ParsedColumn> columns_;
  std::vector<ParsedKey> keys_;
  CharsetClauses clauses_;
};

}  // namespace

TableDefinition parse_table_definition(std::string_view file) {
  SqlLexer sql(file);
  std::optional<TableDefinition> table;
  while (!sql.at_end()) {
    if (sql.take(";")) continue;
    // These statements are dropped token by token; a semicolon inside quotes does not end them.
    if (sql.at("set") || sql.at("drop") || sql.at("use")) {
      while (!sql.at(";") && !sql.at_end()) sql.advance();
    } else if (!table && sql.take("create") && sql.take("table")) {
      table = CreateTableParser(sql).parse();
    } else {
      // A second CREATE also lands here, because the branch above requires that no table has been
      // read.
      sql.fail(fmt::format("only one CREATE TABLE is supported here, found '{}'", sql.text()));
    }
  }
  if (!table) sql.fail_unexpected("CREATE TABLE");
  return *std::move(table);
}

}  // namespace velmora::host
