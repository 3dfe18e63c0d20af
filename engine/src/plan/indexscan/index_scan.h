// IndexScan: reads key ranges of one index of a table of the host, and filters and projects their rows.
//
// With a "parallelism" of 0 the node reads in its own task, and each range comes in index order. Otherwise a range that
// fits in a block is still read in the task, and a larger one begins with a block read there, sent at once; that many
// threads then read the rest of it, in no particular order.
#pragma once

#include "plan/frame/filter_project.h"
#include "plan/indexscan/indexkey.h"
#include "plan/storage/cursor.h"
#include "task/plan_node.h"

namespace velmora {

struct IndexInfo {
  static constexpr std::string_view type_name = "IndexInfo";
  static constexpr auto fields() {
    return std::tuple{field("schema", &IndexInfo::schema), field("table", &IndexInfo::table),
                      field("name", &IndexInfo::name), field("columns", &IndexInfo::columns)};
  }

  std::string schema;
  std::string table;
  std::string name;
  std::vector<std::string> columns;  // the key columns as the planner knows them; storage must agree
};

/// An execution that succeeds, or loses its consumer, leaves its cursor, and so its snapshot, to the next one.
class IndexScan final : public json::WithFields<IndexScan, PlanNode> {
 public:
  static constexpr std::string_view type_name = "IndexScan";
  static constexpr auto fields() {
    return std::tuple{field("index", &IndexScan::index_),
                      field("scankeys", &IndexScan::scankeys_),
                      field("index_only", &IndexScan::index_only_),
                      field("parallelism", &IndexScan::parallelism_),
                      field("read_fields", &IndexScan::read_fields_),
                      field("quals", &IndexScan::quals_),
                      field("targetlist", &IndexScan::targetlist_),
                      field("snapshot_donor", &IndexScan::snapshot_donor_)};
  }

  bool can_execute_batch(const Task&) const override { return parallelism_ == 0; }
  Async<Status> execute(PlanExecuteContext& ctx) const override;
  /// Looks up the inner rows of each outer row, and sends the join's result.
  Async<Status> execute_batch(std::shared_ptr<const NLJoinBatch> batch, PlanExecuteContext& ctx) const override;

  const std::optional<ScanKeys>& scankeys() const { return scankeys_; }
  const ReadFields& read_fields() const { return read_fields_; }
  const Quals& quals() const { return quals_; }
  const TargetList& targetlist() const { return targetlist_; }
  std::vector<ColumnType> result_types() const;

 private:
  Async<Result<std::unique_ptr<IndexCursor>>> open_cursor(PlanExecuteContext& ctx) const;
  static void close_cursor(PlanExecuteContext& ctx, std::unique_ptr<IndexCursor> cursor);

  /// The ranges for the execution's parameters. They borrow from `scope`.
  Status eval_ranges(const PlanExecuteContext& ctx, Scope& scope, ScanRanges& ranges) const;
  Async<Status> read_blocks(IndexCursor& cursor, PlanExecuteContext& ctx) const;
  Async<Status> read_streams(IndexCursor& cursor, PlanExecuteContext& ctx) const;
  Async<Status> send_result(DataBlock block, const PlanExecuteContext& ctx) const;

  IndexInfo index_;
  std::optional<ScanKeys> scankeys_;  // absent: the whole index
  bool index_only_ = false;
  uint64_t parallelism_ = 0;
  ReadFields read_fields_;
  Quals quals_;
  TargetList targetlist_;
  uint32_t snapshot_donor_ = 0;
};

}  // namespace velmora
