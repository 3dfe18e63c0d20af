// IndexScan plans as JSON text:
//
//   index_scan({"shop", "item", "PRIMARY", {"id"}}, {{"name", BINARY}},
//              {.scankeys = scan_keys({scan_key(1, INT4, BTEqual, {param(0)})}, {comparator("Integer")})})
#pragma once

#include "plan/indexscan/index_scan.h"
#include "support/plans.h"

namespace velmora::test {

// `attnos` and `types` run in parallel, one entry per column of the key. Several entries make one
// key over a row of columns.
inline std::string row_key(const std::vector<uint64_t>& attnos, const std::vector<ColumnType>& types,
                           BTStrategy strategy, const JsonList& arguments) {
  return fmt::format(R"({{"attnos":{},"typs":{},"strategy":{},"arguments":{}}})", json::to_string(attnos),
                     json::to_string(types), json::to_string(strategy), json_array(arguments));
}

// The usual case of a key over a single column.
inline std::string scan_key(uint64_t attno, ColumnType type, BTStrategy strategy, const JsonList& arguments) {
  return row_key({attno}, {type}, strategy, arguments);
}

/// `kind` is Integer, Float, Decimal, Temporal, or Text with a collation.
inline std::string comparator(std::string_view kind, std::string_view collation = "") {
  // The comma belongs to the optional member, so "Integer" alone gives an object with just its
  // type, IntegerComparator.
  const std::string fields = collation.empty() ? "" : fmt::format(R"(,"collation":"{}")", collation);
  return fmt::format(R"({{"type":"{}Comparator"{}}})", kind, fields);
}

// Both lists hold finished JSON objects, from scan_key or row_key and from comparator.
inline std::string scan_keys(const JsonList& keys, const JsonList& comparators) {
  return fmt::format(R"({{"scankeys":{},"comparators":{}}})", json_array(keys), json_array(comparators));
}

// The text members are pasted in unquoted, so "null" is the JSON null and leaves that part of the
// plan unset.
struct IndexScanOptions {
  std::string scankeys = "null";
  bool index_only = false;
  uint64_t parallelism = 0;
  std::string quals = "null";
  std::string targetlist = "null";
  std::vector<ColumnType> resultattrs;  // those of the fields if empty
};

inline std::string index_scan(const IndexInfo& index, const ReadFields& fields, const IndexScanOptions& options = {}) {
  std::vector<ColumnType> resultattrs = options.resultattrs;
  // The condition looks at the options and not at the local copy, which is no longer empty after
  // the first push and would end the loop there. This default describes the fields as read, so a
  // target list that yields other types needs explicit `resultattrs`.
  for (size_t i = 0; options.resultattrs.empty() && i < fields.size(); ++i) resultattrs.push_back(fields[i].second);
  // The empty list below is the task's inputs: a scan reads from its index, not from another task.
  return task(fmt::format(R"({{"type":"IndexScan","index":{},"scankeys":{},"index_only":{},"parallelism":{},)"
                          R"("read_fields":{},"quals":{},"targetlist":{},"snapshot_donor":0}})",
                          json::to_string(index), options.scankeys, options.index_only, options.parallelism,
                          json::to_string(fields), options.quals, options.targetlist),
              {}, resultattrs);
}

}  // namespace velmora::test
