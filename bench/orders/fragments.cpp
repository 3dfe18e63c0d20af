/*
 * Builds the plans of seven query fragments over the generated tables, each with a name and a
 * number of input rows. `Planner` composes them from the inside out: a scan gives a string, which
 * a join, an aggregation or a sort wraps in turn. Column numbers refer to the output of the step
 * directly below and not to the table, so a change to one step's target list shifts the numbers in
 * the step above it. The sizes of the data set serve as group estimates.
 */
#include "fragments.h"

#include "support/aggregations.h"
#include "support/hash_joins.h"
#include "support/index_scans.h"
#include "support/nestloops.h"
#include "support/sorts.h"
#include "support/tables.h"
#include "typ/temporal/calendar.h"

namespace velmora::bench {
namespace {

using namespace test;
using enum ColumnType;

constexpr const char* kCollation = "utf8mb4_general_ci";

std::string date(int32_t year, int32_t month, int32_t day) { return constant<DATE>(ymd2day(year, month, day)); }
std::string number(std::string_view digits) { return constant<DECIMAL>(decimal_bytes(digits)); }

std::string on_dates(std::string_view comparison, const std::string& left, const std::string& right) {
  return op(fmt::format("Date{}", comparison), {left, right});
}

std::string on_numbers(std::string_view operation, const std::string& left, const std::string& right) {
  return call(fmt::format("Decimal{}", operation), {left, right});
}

// The price times one minus the discount: 200.00 at 0.05 gives 190.
std::string discounted(const std::string& price, const std::string& discount) {
  return on_numbers("Mul", price, on_numbers("Sub", number("1"), discount));
}

class Planner {
 public:
  explicit Planner(uint64_t threads) : threads_(threads) {}

  std::string filter_sum() const {
    const std::string shipped = col(1, DATE), discount = col(2, DECIMAL);
    // The dates form a half-open range that covers 1994, while the discounts include both ends.
    // The numbers refer to the fields read below.
    const std::string quals =
        and_({on_dates("GE", shipped, date(1994, 1, 1)), on_dates("LT", shipped, date(1995, 1, 1)),
              on_numbers("GE", discount, number("0.05")), on_numbers("LE", discount, number("0.07")),
              on_numbers("LT", col(3, DECIMAL), number("24"))});
    // The filter's columns end here: the scan passes on just the product, which is why the sum
    // above it takes column 1.
    const std::string lines =
        scan("lineitem",
             {{"l_shipdate", DATE}, {"l_discount", DECIMAL}, {"l_quantity", DECIMAL}, {"l_extendedprice", DECIMAL}},
             quals, {on_numbers("Mul", col(4, DECIMAL), discount)});
    return Aggregation{.calls = {{"sum", col(1, DECIMAL)}}}.simple(lines);
  }

  std::string few_groups() const {
    const std::string quantity = col(3, DECIMAL), price = col(4, DECIMAL), discount = col(5, DECIMAL);
    const std::string tax = col(6, DECIMAL);
    // The ship date is read last because only the filter needs it. Leaving it out of the targets
    // keeps columns 1 to 6 in place, so the same column strings serve the scan and the aggregation
    // above it.
    const std::string lines = scan("lineitem",
                                   {{"l_returnflag", BINARY},
                                    {"l_linestatus", BINARY},
                                    {"l_quantity", DECIMAL},
                                    {"l_extendedprice", DECIMAL},
                                    {"l_discount", DECIMAL},
                                    {"l_tax", DECIMAL},
                                    {"l_shipdate", DATE}},
                                   on_dates("LE", col(7, DATE), date(1998, 9, 2)),
                                   {col(1, BINARY), col(2, BINARY), quantity, price, discount, tax});
    const std::string charge = on_numbers("Mul", discounted(price, discount), on_numbers("Plus", number("1"), tax));
    // The generated data has at most four groups: a line shipped after the data's "today" is also
    // received after it, so status O comes only with flag N.
    return Aggregation{.groups = {col(1, BINARY), col(2, BINARY)},
                       .collations = {kCollation, kCollation},
                       .calls = {{"sum", quantity},
                                 {"sum", price},
                                 {"sum", discounted(price, discount)},
                                 {"sum", charge},
                                 {"avg", quantity},
                                 {"avg", price},
                                 {"avg", discount},
                                 {"count"}}}
        .two_stage(lines);
  }

  std::string many_groups(uint64_t orders) const {
    // The estimate is the exact number of groups, since each order has at least one line.
    Aggregation per_order{.groups = {col(1)}, .calls = {{"sum", col(2, DECIMAL)}}, .estimate = orders};
    // The condition refers to a result of this same aggregation, so it can be set only once the
    // object exists. An order has at most 7 lines of 50 units, and five full lines reach just 250,
    // so only orders of six or seven lines can pass 280.
    per_order.having = on_numbers("GT", per_order.result(1), number("280"));
    return per_order.partitioned(scan("lineitem", {{"l_orderkey", INT4}, {"l_quantity", DECIMAL}}), {INT4, DECIMAL});
  }

  std::string join_top_ten() const {
    const std::string cut_off = date(1995, 3, 15);
    const std::string in_segment = call("BpcharEq", {col(2, BINARY), text("BUILDING")},
                                        fmt::format(R"("typ":"BOOL","collation":"{}")", kCollation));
    // The segment serves only the filter; the key alone goes into the join.
    const std::string customers =
        scan("customer", {{"c_custkey", INT4}, {"c_mktsegment", BINARY}}, in_segment, {col(1)});
    const std::string orders =
        scan("orders", {{"o_custkey", INT4}, {"o_orderkey", INT4}, {"o_orderdate", DATE}, {"o_shippriority", INT4}},
             on_dates("LT", col(3, DATE), cut_off));
    // No join keys are given here or in the next join, so both rely on the defaults of
    // `hash_join`. Each input has its join column first; keep it there when changing a target
    // list.
    const std::string their_orders =
        hash_join(orders, customers,
                  {.target_list = json_array({outer_col(2), outer_col(3, DATE), outer_col(4)}),
                   .outer_types = {INT4, INT4, DATE, INT4},
                   .result_types = {INT4, DATE, INT4}});

    const std::string lines = scan(
        "lineitem", {{"l_orderkey", INT4}, {"l_extendedprice", DECIMAL}, {"l_discount", DECIMAL}, {"l_shipdate", DATE}},
        on_dates("GT", col(4, DATE), cut_off), {col(1), col(2, DECIMAL), col(3, DECIMAL)});
    const std::string revenue = discounted(outer_col(2, DECIMAL), outer_col(3, DECIMAL));
    // `outer_col` counts the columns of the line items and `col` those of the joined orders, the
    // inner side. `inner_types` must therefore repeat the result types of the join above.
    const std::string joined = hash_join(lines, their_orders,
                                         {.target_list = json_array({col(1), col(2, DATE), col(3), revenue}),
                                          .outer_types = {INT4, DECIMAL, DECIMAL},
                                          .inner_types = {INT4, DATE, INT4},
                                          .result_types = {INT4, DATE, INT4, DECIMAL}});

    const Aggregation per_order{.groups = {col(1), col(2, DATE), col(3)}, .calls = {{"sum", col(4, DECIMAL)}}};
    // Sort columns count from 0, unlike `col`: 3 is the sum, after the three group columns, and 1
    // is the order date, which breaks ties.
    const Sort best_first = sort_by({descending(3, DECIMAL), ascending(1, DATE)});
    // "null" stands where `full_sort` gives the number of rows to skip, so this takes the first
    // ten.
    return limit(merge_sort(per_order.simple(joined), best_first), "null", i8(10));
  }

  std::string left_join(uint64_t customer_count) const {
    const std::string_view pattern = "%special%requests%";
    // The pattern travels as a JSON list of byte values. "not" turns the match round, so the
    // orders kept are those whose comment lacks the two words in that order.
    const std::string is_plain =
        call("SimpleTextMatch", {col(3, BINARY)},
             fmt::format(R"("match_text":{},"match_type":"MatchNormal","collation":"{}","not":true)",
                         json::to_string(std::vector<uint8_t>(pattern.begin(), pattern.end())), kCollation));
    const std::string orders =
        scan("orders", {{"o_custkey", INT4}, {"o_orderkey", INT4}, {"o_comment", BINARY}}, is_plain, {col(1), col(2)});
    // Customers are the outer side, so one without a matching order still gives a row, with a null
    // order key. The filter on orders has to stay in their scan: applied after the join, it would
    // work on those null rows too.
    const std::string joined = hash_join(scan("customer", {{"c_custkey", INT4}}), orders,
                                         {.type = LEFT_JOIN,
                                          .target_list = json_array({outer_col(1), col(2)}),
                                          .inner_types = {INT4, INT4},
                                          .result_types = {INT4, INT4}});
    // Counts the order key and not the rows, because a count of a column skips nulls. A customer
    // without orders thus gets 0 instead of 1.
    const Aggregation per_customer{.groups = {col(1)}, .calls = {{"count", col(2)}}, .estimate = customer_count};
    // Groups the customers by their number of orders: if three customers have no order, the group
    // 0 has a count of 3.
    const Aggregation per_count{.groups = {col(2, INT8)}, .calls = {{"count"}}};
    return per_count.simple(per_customer.partitioned(joined, {INT4, INT4}));
  }

  std::string semi_join() const {
    const std::string ordered = col(3, DATE);
    // Covers the third quarter of 1993, with October 1 left out. The date is dropped after the
    // filter, so the order key is column 1 and the priority column 2.
    const std::string orders =
        scan("orders", {{"o_orderkey", INT4}, {"o_orderpriority", BINARY}, {"o_orderdate", DATE}},
             and_({on_dates("GE", ordered, date(1993, 7, 1)), on_dates("LT", ordered, date(1993, 10, 1))}),
             {col(1), col(2, BINARY)});
    // Runs once for each order. The scan key fixes only the first column of the primary key, so it
    // finds all lines of the order, and the filter keeps those received after the promised day.
    const std::string late_lines =
        index_scan({kSchema, "lineitem", "PRIMARY", {"l_orderkey", "l_linenumber"}},
                   {{"l_commitdate", DATE}, {"l_receiptdate", DATE}},
                   {.scankeys = scan_keys({scan_key(1, INT4, BTStrategy::BTEqual, {param(0)})},
                                          {comparator("Integer"), comparator("Integer")}),
                    .quals = on_dates("LT", col(1, DATE), col(2, DATE))});
    // Parameter 0 carries the order key into the inner scan. As a semi join it gives each order at
    // most once, however many of its lines are late, so the count above it counts orders.
    const std::string delayed =
        nestloop(orders, late_lines,
                 {.type = SEMI_JOIN, .nest_params = {{0, outer_col(1)}}, .batch_mode = true, .parallelism = threads_});
    return Aggregation{.groups = {col(2, BINARY)}, .collations = {kCollation}, .calls = {{"count"}}}.simple(delayed);
  }

  std::string full_sort(uint64_t row) const {
    const std::string lines = scan("lineitem", {{"l_shipdate", DATE}, {"l_extendedprice", DECIMAL}});
    const Sort order = sort_by({ascending(0, DATE), descending(1, DECIMAL)});
    // Skips `row` rows and gives one. The further back that row lies, the more of the sorted
    // output has to be produced, while almost nothing is returned.
    return limit(merge_sort(lines, order), i8(static_cast<int64_t>(row)), i8(1));
  }

 private:
  // `quals` and `targets` both count the fields in the order given, from 1. Without targets the
  // scan gives all the fields it reads.
  std::string scan(std::string_view table, const ReadFields& fields, const std::string& quals = "null",
                   const JsonList& targets = {}) const {
    std::vector<ColumnType> types;
    // The result types are listed only when there are no targets; otherwise the list stays empty
    // and the target list describes the output.
    if (targets.empty())
      std::ranges::transform(fields, std::back_inserter(types), [](const auto& field) { return field.second; });
    return seqscan(kSchema, table, fields,
                   {.parallelism = threads_,
                    .quals = quals,
                    .targetlist = targets.empty() ? "null" : json_array(targets),
                    .snapshot_donor = 0,
                    .resultattrs = types});
  }

  // Goes to each scan made by `scan` and to the nested loop of `semi_join`.
  uint64_t threads_;
};

}  // namespace

std::vector<Fragment> fragments(const Dataset& data, uint64_t threads) {
  const Planner plan(threads);
  // The last value counts the rows of the tables scanned. For the semi join that is the orders
  // alone, without the line items that its index lookups read.
  return {
      {"1_filter_sum", plan.filter_sum(), data.lineitems},
      {"2_few_groups", plan.few_groups(), data.lineitems},
      {"3_many_groups", plan.many_groups(data.orders), data.lineitems},
      {"4_join_top_ten", plan.join_top_ten(), data.customers + data.orders + data.lineitems},
      {"5_left_join", plan.left_join(data.customers), data.customers + data.orders},
      {"6_semi_join", plan.semi_join(), data.orders},
      {"7_full_sort", plan.full_sort(late_row(data)), data.lineitems},
  };
}

}  // namespace velmora::bench
