// Reading the .sql file of a dumped table.
#pragma once

#include <string_view>

#include "catalog.h"

namespace velmora::host {

/// The file holds one CREATE TABLE among any number of SET, DROP and USE statements. Throws `DumpError` for anything
/// else, and for whatever in the table the host cannot model. Defaults, checks and foreign keys only bear on writes,
/// and are passed over.
TableDefinition parse_table_definition(std::string_view file);

}  // namespace velmora::host
