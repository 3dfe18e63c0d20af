// The right answers: what a MariaDB server makes of the SQL twins, over the same table files.
#pragma once

#include <filesystem>

#include "column/datablock.h"
#include "fragments.h"
#include "support/mariadb.h"

namespace velmora::bench {

class Reference {
 public:
  Reference(const std::filesystem::path& tables, const Dataset& data);

  /// Fails with the first row that differs. Rows may come in any order, and numbers may differ by the server's rounding
  /// of an average to six places.
  Status check(const Fragment& fragment, const std::vector<DataBlock>& result) const;

 private:
  test::MariaDb server_;
  Dataset data_;
};

}  // namespace velmora::bench
