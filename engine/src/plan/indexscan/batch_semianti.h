// A batch of a semi or anti join over an index scan.
#pragma once

#include "plan/indexscan/batch_scan.h"

namespace velmora {

/// The result keeps the order of the outer rows. Inner rows count `semianti_batch_size` at a time, up to the first such
/// group with a match: an expression that fails only for later ones is no failure.
Async<Status> execute_batch_anti_semi(const NLJoinBatch& batch, BatchScan& scan, NlJoinResultTool& result);

}  // namespace velmora
