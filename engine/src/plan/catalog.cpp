/*
 * Fills the plan node registry with the concrete node types, after the scalar ones, so that a plan
 * can be read.
 */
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
  // A caller that arrives during the first call waits here until the registry is full, so none
  // goes on with half of it.
  std::call_once(registered, [] {
    register_scalar_nodes();
    json::Registry<PlanNode>& nodes = PlanNode::registry();

    nodes.add<IndexScan, RemoteScan, SeqScan, Series>();
    nodes.add<Append, Limit, Motion, Projection, Unique>();
    // HashJoin creates the two HJ workers itself while it executes.
    nodes.add<HashJoin, HJBuilderWorker, HJProbeWorker, Nestloop>();
    nodes.add<FinalHashAggregation, HashAggWorker, HugePartitionedHashAggregation, PartialHashAggregation,
              PartitionedHashAggregation, SimpleHashAggregation>();
    nodes.add<GlobalSort, LocalSort, MergeSort>();
  });
}

}  // namespace velmora
