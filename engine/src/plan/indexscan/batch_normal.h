// A batch of an inner or left join over an index scan.
#pragma once

#include "plan/indexscan/batch_scan.h"

namespace velmora {

/// The joined rows come by outer row and then as they were read. The unmatched rows of a left join follow at the end.
Async<Status> execute_batch_normal_join(const NLJoinBatch& batch, BatchScan& scan, NlJoinResultTool& result);

}  // namespace velmora
