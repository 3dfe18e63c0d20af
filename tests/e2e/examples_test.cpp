// The examples, run the way a new user runs them.

#include <gmock/gmock.h>

#include <fstream>

#include "support/mariadb.h"
#include "support/node.h"

namespace velmora::test {
namespace {

using testing::HasSubstr;

/// The output of scripts/demo, which must end with this status.
std::string demo(std::vector<std::string> arguments, int status = 0) {
  // The build directory is two levels above the running test: for /b/tests/x the first parent is
  // /b/tests and the second /b. The script learns of it through VELMORA_BUILD.
  const auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  arguments.insert(arguments.begin(), DEMO_SCRIPT);
  Process process(arguments, {"VELMORA_BUILD=" + build.string()});
  // Waiting comes first, so that the output is complete. A wrong status does not end the test, and
  // the output is printed with it.
  EXPECT_EQ(process.wait(), status) << process.output();
  return process.output();
}

TEST(Examples, TheDemoPrintsTheResultOfEachFragment) {
  const std::string output = demo({});
  // The raw string starts with a line break, so its first row has to begin a line of the output.
  EXPECT_THAT(output, HasSubstr(R"(
| id | placed     |   total | note              |
| -- | ---------- | ------- | ----------------- |
| 11 | 2024-03-01 |   64.15 | leave at the door |
| 13 | 2024-03-09 | 1250.05 | NULL              |
| 15 | 2024-03-17 |    7.95 | call first        |
| 17 | 2024-03-30 |  199.99 | NULL              |
(4 rows)
)"));
  EXPECT_THAT(output, HasSubstr(R"(
| Zürich  |      3 | 1540.03 |
| Lisbon  |      3 |   494.9 |
| Osaka   |      2 |   52.95 |
| Nairobi |      1 |   15.75 |
(4 rows)
)"));
  EXPECT_THAT(output, HasSubstr(R"(
| open     |      4 | 1557.89 |
| returned |      2 |   63.25 |
| shipped  |      9 | 1506.37 |
(3 rows)
)"));
}

TEST(Examples, TheDemoReadsARealDumpAndReportsFailuresPlainly) {
  const MariaDb server;
  // The row collects values at the edges: the largest unsigned 64-bit number, a decimal with fewer
  // digits than its scale, a time with a fraction, a moment before 1970, and text with a tab. The
  // raw string leaves \t to the server to interpret.
  server.sql(R"(create database mine; use mine;
    create table t (i int primary key, u bigint unsigned, f double, n decimal(30,6), day date, t time(6), at datetime(3),
                    `some text` text);
    insert into t values (-1, 18446744073709551615, 0.25, -10000.00005, '1999-12-31', '01:02:03.5',
                          '1969-07-20 20:17:40', 'żółw\tx');
    create table nothing (i int);
    create view v as select i from t;)");
  const TempDir dump;
  server.dump("mine", dump.path());

  // The dump puts the database into a directory of its own name. The unused decimal digit is
  // dropped, and the tab is shown as \x09 so that it cannot break the table.
  const std::string output = demo({dump.path() / "mine"});
  EXPECT_THAT(output, HasSubstr("| -1 | 18446744073709551615 | 0.25 | -10000.00005 | 1999-12-31 | 01:02:03.5 | "
                                "1969-07-20 20:17:40 | żółw\\x09x |\n"));
  // A table without rows still gets its heading and a count.
  EXPECT_THAT(output, HasSubstr("mine.nothing LIMIT 10\n\n(0 rows)"));

  // Each temporary stream closes at the end of its statement, so both files are complete before
  // the demo reads them. The first lacks a required field, the second asks for column 2 of a
  // series that has one.
  std::ofstream(dump.path() / "unreadable.json") << "{}";
  std::ofstream(dump.path() / "panics.json") << projection(series(0, 1), "null", json_array({col(2)}));
  // Both errors are expected from one run, so the first failure must not stop the demo, but its
  // status has to be 1.
  const std::string failures =
      demo({dump.path() / "mine", dump.path() / "unreadable.json", dump.path() / "panics.json"}, 1);
  EXPECT_THAT(failures, HasSubstr("error: missing field `task_id`"));
  EXPECT_THAT(failures, HasSubstr("error: index out of bounds"));
}

}  // namespace
}  // namespace velmora::test
