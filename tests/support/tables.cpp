/*
 * Writes the .sql and .txt files that describe one table and builds the JSON of a task that scans
 * it.
 */
#include "support/tables.h"

#include <fstream>

#include "support/plans.h"

namespace velmora::test {

void TablesDir::add(const std::string& schema, const std::string& table, std::string_view elements,
                    std::string_view rows) const {
  std::filesystem::create_directories(path() / schema);
  // Each stream is a temporary, closed at the end of its statement, so both files are complete
  // when add returns.
  std::ofstream(path() / schema / (table + ".sql")) << fmt::format("CREATE TABLE `{}` (\n{}\n);\n", table, elements);
  std::ofstream(path() / schema / (table + ".txt")) << rows;
}

std::string seqscan(std::string_view schema, std::string_view table, const ReadFields& fields,
                    const SeqScanOptions& options) {
  // quals and targetlist are pasted in unquoted, so they must already be JSON text.
  return task(fmt::format(R"({{"type":"SeqScan","schema":"{}","table":"{}","parallelism":{},"read_fields":{},)"
                          R"("quals":{},"targetlist":{},"snapshot_donor":{}}})",
                          schema, table, options.parallelism, json::to_string(fields), options.quals,
                          options.targetlist, options.snapshot_donor),
              {}, options.resultattrs);
}

}  // namespace velmora::test
