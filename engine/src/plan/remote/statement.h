// A prepared statement on another MySQL server, whose rows are read as they arrive. All calls block, as on Conn.
#pragma once

#include <mariadb/mysql.h>

#include <memory>
#include <span>
#include <vector>

#include "plan/remote/client_value.h"
#include "plan/remote/conn.h"

namespace velmora {

class Statement {
 public:
  /// Prepares the query and executes it with the values, one per `?`. They are never spliced into the text.
  static Result<std::unique_ptr<Statement>> execute(Conn& conn, std::string_view query,
                                                    std::span<const ClientValue> values);

  /// Closes the statement. If rows are still on their way, it breaks the connection instead of reading them all.
  ~Statement();

  /// False at the end of the result.
  Result<bool> next_row();

  /// A value of the current row; NULL beyond its end.
  ClientValue value(size_t column) const;

 private:
  /// Where the client puts, or finds, one value.
  struct Slot {
    int64_t integer = 0;
    float single = 0;
    double real = 0;
    MYSQL_TIME time{};
    std::string bytes;
    unsigned long length = 0;
    my_bool is_null = 0;
  };

  explicit Statement(Conn& conn);

  Status run(std::string_view query, std::span<const ClientValue> values);
  Status bind_result();
  Status fetch_long_values();
  std::unexpected<Error> last_error() const;

  static MYSQL_BIND bind_value(const ClientValue& value, Slot& slot);
  static MYSQL_BIND bind_column(const MYSQL_FIELD& column, Slot& slot);

  Conn& conn_;
  MYSQL_STMT* handle_;
  std::vector<Slot> slots_;
  std::vector<MYSQL_BIND> columns_;
  bool has_pending_rows_ = false;
};

}  // namespace velmora
