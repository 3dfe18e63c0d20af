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
  tables.add("shop", "orders", "id int primary key, total int, key by_total (total)", "1\t30\n2\t20\n3\t10\n4\t\\N\n");
  tables.add("shop", "line", "ord int, no int, item char(4), primary key (ord, no)",
             "1\t1\tsaw\n2\t1\tnail\n2\t2\tglue\n4\t1\tfile\n");
  Node node({.tables = tables.path()});

  const std::string orders =
      index_scan({"shop", "orders", "by_total", {"total"}}, {{"id", INT4}},
                 {.scankeys = scan_keys({scan_key(1, INT4, BTLess, {i8(30)})}, {}), .parallelism = 2});
  const std::string lines = index_scan({"shop", "line", "PRIMARY", {"ord", "no"}}, {{"item", BINARY}},
                                       {.scankeys = scan_keys({scan_key(1, INT4, BTEqual, {param(0)})}, {})});
  for (const bool batch_mode : {false, true}) {
    const NestloopOptions join{
        .type = LEFT_JOIN, .nest_params = {{0, outer_col(1)}}, .batch_mode = batch_mode, .parallelism = 3};
    EXPECT_EQ(sorted_rows_of(node.client().run(nestloop(orders, lines, join))), (Rows{"2|glue", "2|nail", "3|NULL"}));
  }
  EXPECT_THAT(node.log(), HasSubstr("fetch data from inner, nest_params(1): TaskParams {"));
  EXPECT_THAT(node.log(), HasSubstr("engine::plan::nestloop::batch_nl"));
}

}  // namespace
}  // namespace velmora::test
