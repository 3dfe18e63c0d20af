// A host in the test's own process with the storage layer and the cursor adapters on it, so that run() can scan its
// tables. For targets that link plugin_cursors and host_core.
#pragma once

#include "cshim/common.h"
#include "index_cursor.h"
#include "seqscan_cursor.h"
#include "support/local_host.h"

namespace velmora::test {

class LocalStorage : public LocalHost {
 public:
  LocalStorage() {
    init_common();
    INDEX_CURSOR_OPEN = open_innodb_index_cursor;
    SEQSCAN_CURSOR_OPEN = open_innodb_seqscan_cursor;
  }
  ~LocalStorage() { deinit_common(); }
};

}  // namespace velmora::test
