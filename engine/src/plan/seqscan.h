// SeqScan: reads a whole table of the host with several threads, and filters and projects its rows.
#pragma once

#include "plan/frame/filter_project.h"
#include "plan/storage/cursor.h"
#include "task/plan_node.h"

namespace velmora {

class SeqScan final : public json::WithFields<SeqScan, PlanNode> {
 public:
  static constexpr std::string_view type_name = "SeqScan";
  static constexpr auto fields() {
    return std::tuple{field("schema", &SeqScan::schema_),
                      field("table", &SeqScan::table_),
                      field("parallelism", &SeqScan::parallelism_),
                      field("read_fields", &SeqScan::read_fields_),
                      field("quals", &SeqScan::quals_),
                      field("targetlist", &SeqScan::targetlist_),
                      field("snapshot_donor", &SeqScan::snapshot_donor_)};
  }

  /// A successful execution leaves its cursor, and so its snapshot, to the next one.
  Async<Status> execute(PlanExecuteContext& ctx) const override;

 private:
  Async<Result<std::unique_ptr<SeqScanCursor>>> open_cursor(PlanExecuteContext& ctx) const;

  std::string schema_;
  std::string table_;
  uint64_t parallelism_ = 0;
  ReadFields read_fields_;
  Quals quals_;
  TargetList targetlist_;
  uint32_t snapshot_donor_ = 0;
};

}  // namespace velmora
