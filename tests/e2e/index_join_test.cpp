/*
 * Nested loop joins look up an index of the inner table for the values of each outer row. The join
 * fills numbered parameters from outer columns, and the inner scan reads them in its keys, so the
 * ids on both sides must agree. The tests write small table files, start a node on them, and run
 * the plans with and without batch mode. They also cover very large ids, the limit for a peer, and
 * a parameter of the wrong type.
 */
#include "support/index_scans.h"
#include "support/matchers.h"
#include "support/nestloops.h"
#include "support/node.h"
#include "support/tables.h"

namespace velmora::test {
namespace {

using enum BTStrategy;
using enum ColumnType;
using testing::HasSubstr;

TEST(IndexJoin, JoinsARangeOfOneIndexWithLookupsInAnother) {
  TablesDir tables;
  // Totals below 30 belong to the orders 2 and 3. Order 4 has a NULL total, which no range
  // includes.
  tables.add("shop", "orders", "id int primary key, total int, key by_total (total)", "1\t30\n2\t20\n3\t10\n4\t\\N\n");
  tables.add("shop", "line", "ord int, no int, item char(4), primary key (ord, no)",
             "1\t1\tsaw\n2\t1\tnail\n2\t2\tglue\n4\t1\tfile\n");
  Node node({.tables = tables.path()});

  const std::string orders =
      index_scan({"shop", "orders", "by_total", {"total"}}, {{"id", INT4}},
                 {.scankeys = scan_keys({scan_key(1, INT4, BTLess, {i8(30)})}, {}), .parallelism = 2});
  // The key covers only `ord`, the first of the two primary key columns, so one lookup can give
  // several items, as for order 2.
  const std::string lines = index_scan({"shop", "line", "PRIMARY", {"ord", "no"}}, {{"item", BINARY}},
                                       {.scankeys = scan_keys({scan_key(1, INT4, BTEqual, {param(0)})}, {})});
  for (const bool batch_mode : {false, true}) {
    // Parameter 0 takes the order's id. Order 3 has no line, so the left join gives it a NULL.
    const NestloopOptions join{
        .type = LEFT_JOIN, .nest_params = {{0, outer_col(1)}}, .batch_mode = batch_mode, .parallelism = 3};
    EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(orders, lines, join))), (Rows{"2|glue", "2|nail", "3|NULL"}));
  }
  // These two lines belong to the two modes: a fetch for an outer row's parameters, and the module
  // that runs batches.
  EXPECT_THAT(node.log(), HasSubstr("fetch data from inner, nest_params(1): TaskParams {"));
  EXPECT_THAT(node.log(), HasSubstr("engine::plan::nestloop::batch_nl"));
}

TEST(IndexJoin, NestParametersMayHaveAnyId) {
  TablesDir tables;
  tables.add("shop", "line", "ord int, no int, item char(4), primary key (ord, no)",
             "1\t1\tsaw\n2\t1\tnail\n2\t2\tglue\n4\t1\tfile\n");
  Node node({.tables = tables.path()});

  // The ids lie just past 16 bits, past the signed 32-bit range, and at the end of the unsigned
  // one.
  for (const uint32_t id : {65'536U, 3'000'000'000U, UINT32_MAX}) {
    const std::string lines = index_scan({"shop", "line", "PRIMARY", {"ord", "no"}}, {{"item", BINARY}},
                                         {.scankeys = scan_keys({scan_key(1, INT4, BTEqual, {param(id)})}, {})});
    // Under an append the scan sits one level deeper, and the parameters must reach it there too.
    const std::string in_append = append({lines});
    for (const bool batch_mode : {false, true}) {
      // Id 1 is set as well, which leaves a gap: between 1 and 65536 there are 65534 unused ids.
      const NestloopOptions join{.nest_params = {{id, outer_col(1)}, {1, outer_col(1)}}, .batch_mode = batch_mode};
      for (const std::string& inner : {lines, in_append}) {
        EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(series(1, 3), inner, join))),
                  (Rows{"1|saw", "2|glue", "2|nail"}))
            << id << " " << batch_mode;
      }
    }
  }
  // The parameters that are logged for each outer row count the unused ids.
  EXPECT_THAT(node.log(), HasSubstr("None (65534 times)"));

  // A peer would get a null for each of them.
  const std::string remote = motion(node.url(), series(0, 1));
  // Parameters are sent by position from 0, so id 65535 makes 65536 of them, just as many as a
  // peer reads. The node serves as its own peer.
  EXPECT_EQ(rows_of(node.client().run(nestloop(series(0, 1), remote, {.nest_params = {{65'535, outer_col(1)}}}))),
            Rows{"0|0"});
  // One id more makes 65537, and the sender refuses.
  EXPECT_THAT(node.client().run(nestloop(series(0, 1), remote, {.nest_params = {{65'536, outer_col(1)}}})),
              FailsWith("cannot send 65537 parameters to a peer, which reads at most 65536"));
}

TEST(IndexJoin, ANestParameterOfAnotherTypeNamesTheValue) {
  Node node;
  // The outer column holds INT4 while the parameter is declared INT8. The first outer row is 0,
  // hence INT4(0) in the message.
  const NestloopOptions join{.nest_params = {{0, outer_col(1, INT8)}}};
  EXPECT_THAT(node.client().run(nestloop(series(0, 2), series(0, 1), join)),
              FailsWith("not implemented: create constant for value INT4(0), backtrace: "));
}

}  // namespace
}  // namespace velmora::test
