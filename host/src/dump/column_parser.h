// The definition of one column in a CREATE TABLE statement.
#pragma once

#include <string>

#include "dump/sql_lexer.h"
#include "host/column.h"

namespace velmora::host {

/// The CHARACTER SET and COLLATE clauses of a column or a table; empty where left out.
struct CharsetClauses {
  /// Moves past one such clause, if the lexer is at one.
  bool take(SqlLexer& sql);
  bool empty() const { return charset.empty() && collation.empty(); }

  std::string charset;
  std::string collation;
};

struct ParsedColumn {
  /// Completes the definition, which takes the table's clauses if it has none of its own. Throws `DumpError`.
  ColumnDef resolve(const CharsetClauses& of_table) const;

  ColumnDef definition;
  size_t offset = 0;
  bool is_text = false;
  /// The attribute BINARY, which asks for the character set's binary collation.
  bool has_binary_order = false;
  CharsetClauses clauses;
  bool is_primary_key = false;
  bool is_unique_key = false;
};

/// Reads up to the comma or parenthesis that ends the definition.
ParsedColumn parse_column(SqlLexer& sql);

}  // namespace velmora::host
