// Loading tables from the files that `mysqldump --tab` writes.
//
// Every failure is a `std::runtime_error` whose text gives file, line and reason; nothing is skipped.
#pragma once

#include <filesystem>
#include <string_view>

#include "catalog.h"

namespace velmora::host {

/// Adds every table DIR/<schema>/<table>.sql with the rows of its .txt, and logs each on standard error.
void load_tables(const std::filesystem::path& directory);

/// Fills the indexes of a new table from the text of a .txt file and gives the number of rows. Throws `DumpError`.
/// `file`, if given, is the mapping behind `rows`, whose memory is then given back while the load goes on.
size_t load_rows(dict_table_t& table, std::string_view rows, const MappedMemory* file = nullptr);

}  // namespace velmora::host
