// The engine's IndexCursor over the storage layer.
#pragma once

#include "plan/storage/cursor.h"

namespace velmora {

/// The value of INDEX_CURSOR_OPEN.
Async<Result<std::unique_ptr<IndexCursor>>> open_innodb_index_cursor(std::shared_ptr<Session> session,
                                                                     std::string schema, std::string table,
                                                                     std::string index, bool index_only,
                                                                     uint32_t snapshot_donor);

}  // namespace velmora
