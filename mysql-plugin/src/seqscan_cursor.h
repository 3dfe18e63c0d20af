// The engine's SeqScanCursor over the storage layer.
#pragma once

#include "plan/storage/cursor.h"

namespace velmora {

/// The value of SEQSCAN_CURSOR_OPEN.
Async<Result<std::unique_ptr<SeqScanCursor>>> open_innodb_seqscan_cursor(std::shared_ptr<Session> session,
                                                                         std::string schema, std::string table,
                                                                         uint32_t snapshot_donor);

}  // namespace velmora
