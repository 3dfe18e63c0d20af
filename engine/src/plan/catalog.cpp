#include "plan/catalog.h"

#include <mutex>

#include "plan/aggregate/hashagg.h"
#include "plan/append/append.h"
#include "plan/hashjoin/hash_join.h"
#include "plan/hashjoin/workers.h"
#include "plan/indexscan/index_scan.h"
#include "plan/limit.h"
#include "plan/motion/motion.h"
#include "plan/nestloop/nestloop.h"
#include "plan/projection.h"
#include "plan/remote/remote_scan.h"
#include "plan/seqscan.h"
#include "plan/series.h"
#include "plan/sort/merge_sort.h"
#include "plan/sort/workers.h"
#include "plan/unique.h"
#include "scalar/catalog.h"

namespace velmora {

void register_plan_nodes() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    register_scalar_nodes();
    json::Registry<PlanNode>& nodes = PlanNode::registry();

    // Scans
    nodes.add<IndexScan, SeqScan, Series>();

    // Scans of other servers
    nodes.add<RemoteScan>();

    // Nested loop
    nodes.add<Nestloop>();

    // Exchange and pass-through
    nodes.add<Append, Limit, Motion, Projection, Unique>();

    // Aggregation
    nodes.add<FinalHashAggregation, HashAggWorker, HugePartitionedHashAggregation, PartialHashAggregation,
              PartitionedHashAggregation, SimpleHashAggregation>();

    // Hash join
    nodes.add<HashJoin, HJBuilderWorker, HJProbeWorker>();

    // Sort
    nodes.add<GlobalSort, LocalSort, MergeSort>();
  });
}

}  // namespace velmora
