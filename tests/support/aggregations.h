// Aggregation plans as JSON text. The output has the group columns, carried by any(), and then the calls:
//
//   const Aggregation query{.groups = {col(1)}, .calls = {{"count"}, {"sum", col(2, INT8)}}};
//   run(query.two_stage(input));
#pragma once

#include "plan/aggregate/aggfun.h"
#include "plan/aggregate/keys/key_columns.h"
#include "support/plans.h"

namespace velmora::test {

struct AggCall {
  std::string function;
  std::string argument{};  // empty for count(*)
  bool distinct = false;
  std::optional<std::string> collation{};
};

struct Aggregation {
  /// The "state" of a node. A Final one reads the output of the Initial one.
  std::string state(AggSplitKind stage) const;
  /// An output column, for `having` and `targets`. Columns count from 0.
  std::string result(size_t column) const;
  /// The column types of the Initial stage's output.
  std::vector<ColumnType> partial_layout() const;

  std::string simple(const std::string& input) const;
  std::string partial(const std::string& input) const;
  std::string final(const std::string& partial_input) const;
  std::string two_stage(const std::string& input) const { return final(partial(input)); }
  std::string partitioned(const std::string& input, const std::vector<ColumnType>& layout,
                          AggSplitKind stage = AggSplitKind::Simple) const;
  /// The input task must declare its "resultattrs".
  std::string spilling(const std::string& input, uint64_t nbuckets, uint64_t work_mem,
                       AggSplitKind stage = AggSplitKind::Simple) const;

  JsonList groups;  // none: no grouping
  CollationNames collations;
  std::vector<AggCall> calls;
  std::string having = "null";
  JsonList targets;  // of the last stage; none: every column
  uint64_t estimate = 0;
};

inline std::string unique_keys(const std::string& input, const JsonList& clauses, const CollationNames& collations = {},
                               uint64_t ndistinct = 0, const std::string& quals = "null",
                               const std::string& targetlist = "null") {
  return task(fmt::format(R"({{"type":"Unique","unique_clauses":{},"collations":{},"ndistinct":{},"quals":{},)"
                          R"("targetlist":{}}})",
                          json_array(clauses), json::to_string(collations), ndistinct, quals, targetlist),
              {input});
}

}  // namespace velmora::test
