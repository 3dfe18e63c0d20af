// The execution of a scan whose rows come from reader threads.
#pragma once

#include <functional>

#include "plan/frame/filter_project.h"
#include "plan/storage/cursor.h"
#include "task/plan_node.h"

namespace velmora {

/// Calls a cursor's `read_stream` with the sink: once, or with a copy for each range.
using StreamRead = std::function<Async<>(ScanSink)>;

/// Runs `read` as a task of its own and sends what it delivers to the context's output. Each block is filtered and
/// projected by the thread that read it, while it is still in that core's cache.
///
/// However the scan ends, the read is over on return, so `read` may borrow from the caller.
Async<Status> run_streaming_scan(PlanExecuteContext& ctx, const Quals& quals, const TargetList& targetlist,
                                 StreamRead read);

}  // namespace velmora
