// A host in the test's own process, for targets that link host_core. Tables are in the schema "db".
#pragma once

#include <string>
#include <string_view>

#include "connection.h"
#include "dump/loader.h"
#include "dump/table_parser.h"
#include "host/server.h"

namespace velmora::test {

/// A page capacity at which a few thousand narrow rows make a tree of three levels or more.
inline constexpr size_t kSmallPages = 256;

/// Serves tables as long as it lives. Ends the process if one is still open after that.
class LocalHost {
 public:
  LocalHost() { host::mysqld_server_started = true; }
  LocalHost(const LocalHost&) = delete;
  ~LocalHost() { host::drop_all_tables(); }

  /// `elements` is what stands between the parentheses of CREATE TABLE, and `rows` the text of a data file.
  static host::dict_table_t& add(const std::string& name, const std::string& elements, std::string_view rows,
                                 size_t page_capacity = host::Page::kCapacity) {
    return add(name, host::parse_table_definition("create table t (" + elements + ")"), rows, page_capacity);
  }

  static host::dict_table_t& add(const std::string& name, const host::TableDefinition& definition,
                                 std::string_view rows, size_t page_capacity = host::Page::kCapacity) {
    auto owned = host::make_table("db/" + name, definition, page_capacity);
    host::dict_table_t& table = *owned;
    host::load_rows(table, rows);
    host::add_table(std::move(owned));
    return table;
  }
};

}  // namespace velmora::test
