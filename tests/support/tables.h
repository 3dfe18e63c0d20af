// Tables for a host to serve, and the plan that scans one.
//
//   TablesDir tables;
//   tables.add("shop", "item", "id int primary key, name varchar(20)", "1\tnail\n2\t\\N\n");
//   Node node({.tables = tables.path()});
//   node.client().run(seqscan("shop", "item", {{"id", ColumnType::INT4}}));
#pragma once

#include <string>
#include <string_view>

#include "plan/storage/cursor.h"
#include "support/process.h"

namespace velmora::test {

/// A directory for --tables, removed with this object.
class TablesDir {
 public:
  const std::filesystem::path& path() const { return directory_.path(); }

  /// `elements` is what stands between the parentheses of CREATE TABLE, and `rows` the text of the data file.
  void add(const std::string& schema, const std::string& table, std::string_view elements, std::string_view rows) const;

 private:
  TempDir directory_;
};

struct SeqScanOptions {
  uint64_t parallelism = 4;
  std::string quals = "null";
  std::string targetlist = "null";
  uint32_t snapshot_donor = 0;
  std::vector<ColumnType> resultattrs;
};

std::string seqscan(std::string_view schema, std::string_view table, const ReadFields& fields,
                    const SeqScanOptions& options = {});

}  // namespace velmora::test
