#include "plan_seeds.h"

#include <fstream>

#include "operators.h"
#include "plan/catalog.h"
#include "support/aggregations.h"
#include "support/hash_joins.h"
#include "support/index_scans.h"
#include "support/local_host.h"
#include "support/nestloops.h"
#include "support/sorts.h"
#include "support/tables.h"

namespace velmora::fuzz {
namespace {

using namespace test;
using enum BTStrategy;
using enum ColumnType;
using Types = std::vector<ColumnType>;

constexpr const char* kCollation = "utf8mb4_general_ci";
const std::filesystem::path kExamples = EXAMPLES_DIR;

const Types kMixed = {INT4, BINARY, DECIMAL};
const std::string kName = col(2, BINARY);
const std::string kPrice = col(3, DECIMAL);

/// The table's columns are named after the types that they are read in.
ReadFields fields_of(const Types& types) {
  ReadFields fields;
  for (const ColumnType type : types) fields.emplace_back(fmt::format("c_{}", type == INTERVAL ? INT4 : type), type);
  return fields;
}

/// A task with one column of each of these types. No table holds an INTERVAL, so that is a constant.
std::string rows(const Types& types) {
  ReadFields fields = fields_of(types);
  JsonList targets;
  for (auto& [name, type] : fields) {
    targets.push_back(type == INTERVAL ? constant<INTERVAL>({1, 2, 3000}) : col(targets.size() + 1, type));
    if (type == INTERVAL) type = INT4;
  }
  const bool has_interval = std::ranges::count(types, INTERVAL) != 0;
  return seqscan("db", "t", fields,
                 {.parallelism = 1, .targetlist = has_interval ? json_array(targets) : "null", .resultattrs = types});
}

void add_expressions(JsonList& plans) {
  for (const auto& [input, expr] : operator_calls()) {
    plans.push_back(projection(rows(input), "null", json_array({json::to_string(expr)})));
  }
  const std::string is_small = op("LTi4i4", {col(1), param(0)});
  const std::string like =
      fmt::format(R"("match_text":[95,97,37],"match_type":"MatchNormal","collation":"{}","not":false)", kCollation);
  for (const std::string& expr : {
           and_({is_small, or_({is_null(kName), not_(boolean(false))})}),
           case_when(BINARY, {is_small, kName, coalesce({null_of(BINARY), text("other")})}),
           call("SimpleTextMatch", {call("SubString", {kName, i4(1), extern_param(0)})}, like),
           call("DecimalDiv", {kPrice, constant<DECIMAL>(decimal_bytes("12345678901234567890.5"))}),
           date_part("DtkEpoch", constant<TIMESTAMP>(1)),
           date_part("DtkWeek", constant<TIMESTAMPTZ>(1)),
           op("PlusDateInterval", {constant<DATE>(1), constant<INTERVAL>({1, 2, 3})}),
           op("Divi8", {i8(7), i8(-1)}),
       }) {
    plans.push_back(projection(rows(kMixed), is_not_null(col(1)), json_array({expr})));
  }
}

void add_aggregations(JsonList& plans) {
  for (const ColumnType type : {BOOL, INT2, INT4, INT8, FLOAT4, FLOAT8, DECIMAL, DATE, TIME, TIMESTAMP, BINARY}) {
    Aggregation query{.groups = {col(1, type)}, .collations = {kCollation}, .calls = {{"count", col(1, type), true}}};
    plans.push_back(query.two_stage(rows({type})));
    if (type == BOOL || type > DECIMAL) continue;
    for (const char* function : {"sum", "avg", "min", "max"}) {
      query.calls = {{function, col(1, type)}};
      plans.push_back(query.two_stage(rows({type})));
    }
  }

  Aggregation query{.groups = {col(1), kName}, .collations = {null, kCollation}, .calls = {{"count"}, {"avg", kPrice}}};
  query.having = is_not_null(query.result(3));
  const Aggregation totals{.calls = {{"count"}, {"sum", col(1), true}}};
  plans.insert(plans.end(), {
                                query.simple(rows(kMixed)),
                                query.partitioned(rows(kMixed), kMixed),
                                query.spilling(rows(kMixed), 2, 1000),
                                query.spilling(query.partial(rows(kMixed)), 2, 1000, AggSplitKind::Final),
                                totals.two_stage(series(0, 5000, "Modular")),
                                totals.simple(series(0, 0)),
                                unique_keys(rows(kMixed), {kName, kPrice}, {kCollation, null}),
                            });
}

std::string index_lookup(BTStrategy strategy, uint64_t parallelism) {
  const JsonList keys = {scan_key(1, INT4, strategy, {param(0)}), scan_key(2, BINARY, BTLess, {text("z")})};
  return index_scan({"db", "t", "pair", {"c_INT4", "c_BINARY"}}, fields_of(kMixed),
                    {.scankeys = scan_keys(keys, {comparator("Integer"), comparator("Text", kCollation)}),
                     .parallelism = parallelism});
}

void add_joins(JsonList& plans) {
  const std::string differ = call("DecimalNE", {outer_col(3, DECIMAL), kPrice});
  for (const JoinType type : {INNER_JOIN, LEFT_JOIN, SEMI_JOIN, ANTI_JOIN}) {
    plans.push_back(hash_join(series(0, 5000), series(0, 9000, "RandomInteger"), {.type = type, .num_batches = 4}));
    plans.push_back(hash_join(rows(kMixed), rows(kMixed),
                              {.type = type,
                               .outer_keys = {outer_col(1), outer_col(2, BINARY)},
                               .inner_keys = {col(1), kName},
                               .collations = {null, kCollation},
                               .join_clauses = differ,
                               .target_list = json_array({outer_col(1)}),
                               .outer_types = kMixed,
                               .inner_types = kMixed,
                               .result_types = {INT4}}));
    for (const bool batch_mode : {false, true}) {
      plans.push_back(nestloop(
          limit(rows(kMixed), "null", i8(8)), index_lookup(BTEqual, 0),
          {.type = type, .join_clauses = differ, .nest_params = {{0, outer_col(1)}}, .batch_mode = batch_mode}));
    }
  }
}

std::string pruned_append(std::string_view strategy) {
  const auto bound = [](int32_t value) {
    return fmt::format(R"([[{{{}}}],["VALUE"]])", constant_fields(Value::of<INT4>(value), INT4));
  };
  const std::string steps = fmt::format(
      R"([{{"STEP":{{"step_id":0,"strategy":{},"nullkeys":[],"exprs":[{}],)"
      R"("comparators":[{{"type":"IntegerPartitionKeyComparator"}}],"hashers":[{{"type":"IntegerPartitionKeyHasher"}}]}}}},)"
      R"({{"COMBINE":{{"step_id":1,"union":true,"source_stepids":[0]}}}}])",
      json::to_string(BTEqual), param(0));
  return append({series(0, 2), series(2, 4)},
                fmt::format(R"({{"other_subplans":[],"multi_prune_state":[[{{"schema":{{"partattrs":1,"strategy":"{}",)"
                            R"("bound_info":[{},{}],"indexes":[0,1,0],"default_index":1,"null_index":-1}},"nparts":2,)"
                            R"("subplan_map":[0,1],"subpart_map":[null,null],"present_parts":[0,1],)"
                            R"("exec_pruning_steps":{}}}]]}})",
                            strategy, bound(1), bound(5), steps));
}

void add_other_nodes(JsonList& plans) {
  const Sort by_all = sort_by({ascending(1, BINARY, kCollation), descending(2, DECIMAL), ascending(0, INT4)});
  const Sort by_fixed = sort_by({ascending(0, FLOAT8), descending(1, INTERVAL), ascending(2, BOOL)});
  const std::string row_bound = row_key({1, 2}, {INT4, BINARY}, BTGreater, {i4(1), text("a")});
  plans.insert(
      plans.end(),
      {
          merge_sort(rows(kMixed), by_all),
          merge_sort(rows({FLOAT8, INTERVAL, BOOL}), by_fixed),
          merge_sort(series(0, 9000, "RandomInteger"), sort_by({ascending(0, INT4)}), 1000),
          limit(merge_sort(rows(kMixed), by_all), i8(2), param(0)),
          index_lookup(BTGreaterEqual, 2),
          index_scan({"db", "t", "pair", {"c_INT4", "c_BINARY"}}, fields_of({INT4}),
                     {.scankeys = scan_keys({row_bound}, {comparator("Integer"), comparator("Text", kCollation)}),
                      .index_only = true}),
          pruned_append("Range"),
          pruned_append("List"),
          pruned_append("Hash"),
          motion("http://127.0.0.1:1", series(0, 1)),
          task(fmt::format(R"({{"type":"RemoteScan","database_url":"mysql://u:p%40@127.0.0.1:1/db?compress=true",)"
                           R"("query":"select ?, '?'","query_params":[{}],"result_type":["INT4"],"snapshot":1}})",
                           param(0))),
      });

  // These belong to a running plan, and a request must not be able to start one.
  const std::string state = Aggregation{.calls = {{"count"}}}.state(AggSplitKind::Simple);
  for (const char* tag : {"HashAggWorker", "HJBuilderWorker", "HJProbeWorker", "LocalSort", "GlobalSort"}) {
    plans.push_back(task(fmt::format(R"({{"type":"{}","state":{}}})", tag, state), {series(0, 1)}));
  }
}

void add_examples(JsonList& plans) {
  for (const auto& file : std::filesystem::directory_iterator(kExamples / "fragments")) {
    std::getline(std::ifstream(file.path()), plans.emplace_back(), '\0');
  }
}

}  // namespace

void add_seed_tables() {
  std::string text =
      "0\t1\t-32768\t-2147483648\t-9223372036854775808\t-3e38\t1e308\t-99999999999999.9999\t"
      "9999-12-31\t23:59:59\t0001-01-01 00:00:00\t2038-01-01 00:00:00\t\n"
      "1\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n";
  for (int id = 2; id < 150; ++id) {
    text += fmt::format(
        "{0}\t{1}\t{2}\t{2}\t{0}\t{2}.5\t{0}.25\t{0}.05\t2024-02-{2:02}\t10:{2:02}:00\t"
        "1999-12-{2:02} 12:00:00\t2024-01-{2:02} 00:00:00\t{3}\n",
        id, id % 2, id % 29 + 1, std::array{"banana", "BANANA ", "Crème brûlée, twice"}[id % 3]);
  }
  LocalHost::add("t",
                 "id int primary key, c_BOOL tinyint, c_INT2 smallint, c_INT4 int, c_INT8 bigint, c_FLOAT4 float,"
                 "c_FLOAT8 double, c_DECIMAL decimal(18,4), c_DATE date, c_TIME time, c_TIMESTAMP datetime,"
                 "c_TIMESTAMPTZ datetime, c_BINARY varchar(30) collate utf8mb4_general_ci, key pair (c_INT4, c_BINARY)",
                 text, 4 * kSmallPages);
  host::load_tables(kExamples / "node1");
}

std::vector<std::string> plan_seeds() {
  register_plan_nodes();
  JsonList plans;
  for (const auto add : {add_expressions, add_aggregations, add_joins, add_other_nodes, add_examples}) add(plans);
  for (const std::string_view tag : PlanNode::registry().tags()) {
    const auto has_node = [&](const std::string& plan) { return plan.contains(fmt::format(R"("type":"{}")", tag)); };
    check(std::ranges::any_of(plans, has_node), "no seed has a node of the kind {}", tag);
  }

  const std::string three = param_value(Value::of<INT4>(3));
  const std::string params = task_params({three, "null"}, {three});
  for (std::string& plan : plans) plan = json_array({plan, json::to_string(config(2)), params});
  return plans;
}

}  // namespace velmora::fuzz
