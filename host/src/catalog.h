// Making tables, and the set of tables that the host serves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dictionary.h"

namespace velmora::host {

struct KeyDefinition {
  std::string name;
  bool is_unique = false;
  std::vector<unsigned> col_nos;
};

inline constexpr std::string_view kPrimaryKeyName = "PRIMARY";

struct TableDefinition {
  std::vector<ColumnDef> columns;
  std::vector<KeyDefinition> keys;
};

/// A table without pages. Its rows are ordered by the primary key, else by the first unique key without a nullable
/// column, else by a hidden row id.
std::unique_ptr<dict_table_t> make_table(std::string name, const TableDefinition& definition, size_t page_capacity);

/// Lets sessions open the table. Throws `std::runtime_error` if the name is taken.
void add_table(std::unique_ptr<dict_table_t> table);

/// Throws `std::runtime_error` if a table is still open.
void drop_all_tables();

}  // namespace velmora::host
