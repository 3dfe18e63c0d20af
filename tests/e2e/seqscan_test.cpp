/*
 * Checks sequential scans over dumped tables against the server that made the dump. kColumns
 * gives, for each column, an SQL expression that fills it and another that prints it as the
 * engine's tests do. The large test builds one table from them, takes the server's own select as
 * the expected rows, dumps the table, and compares what a node reads back. The smaller tests cover
 * a shutdown with an open cursor and the host's one-line startup errors.
 */
#include <regex>

#include "support/mariadb.h"
#include "support/matchers.h"
#include "support/node.h"
#include "support/tables.h"

namespace velmora::test {
namespace {

using enum ColumnType;
using testing::HasSubstr;

struct TestColumn {
  std::string sql_type;
  ColumnType type;
  /// Of the row numbered `seq`.
  std::string value;
  /// The cell of column `c` as the engine's tests print it.
  std::string expected = "c";
};

// datediff gives NULL for the zero date as well as for a real NULL, so the inner if tells them
// apart: a real NULL stays NULL, and the zero date is expected as -730517.
const std::string kDays = "ifnull(datediff(c, '2000-01-01'), if(c is null, null, -730517))";
const std::string kMicros = "timestampdiff(microsecond, '2000-01-01', c)";
const std::string kWithoutZeros = "trim(trailing '.' from trim(trailing '0' from c))";
// Nine bytes long, so left or right with seq % 10 yields lengths from none to the whole.
const std::string kAwkwardBytes = R"(x'005c090a0d1a5c4eff')";

// The position decides the name: the first entry becomes c1, the twelfth, date, c12 and the
// sixteenth, char(8), c16. The table's key names c16 and c12, so an entry inserted above those
// moves the key to other columns. In longblob, rows 1, 5001, 10001 and 15001 hold 20000 * 9 =
// 180000 bytes.
const TestColumn kColumns[] = {
    {"tinyint", INT2, "seq % 256 - 128"},
    {"tinyint(1)", BOOL, "seq % 2", "elt(c + 1, 'false', 'true')"},
    {"smallint unsigned", INT4, "65535 - seq"},
    {"mediumint", INT4, "seq * 400 - 8388608"},
    {"int unsigned zerofill", INT8, "4294967295 - seq", "c + 0"},
    {"bigint", INT8, "-9223372036854775807 + seq"},
    {"bigint unsigned", DECIMAL, "18446744073709551615 - seq"},
    {"float", FLOAT4, "seq % 1000 / 4"},
    {"double", FLOAT8, "seq / -7e0 + 0"},
    {"decimal(15,2)", DECIMAL, "seq * 1.37 - 5000", kWithoutZeros},
    {"decimal(65,30)", DECIMAL, "(seq - 9000) * 123456789012345678901234567890.000000000000000000000000000007",
     kWithoutZeros},
    {"date", DATE, "if(seq = 2, '0000-00-00', date '1000-01-01' + interval seq * 150 day)", kDays},
    {"time(6)", TIME, "sec_to_time(seq * 150.000001 - 1500000)", "floor(time_to_sec(c) * 1000000)"},
    {"datetime(3)", TIMESTAMP, "timestamp '1980-01-01 00:00:00' + interval seq * 100000.007 second", kMicros},
    {"timestamp(6) null", TIMESTAMPTZ, "from_unixtime(seq * 100000.000001)", kMicros},
    {"char(8)", BINARY, "concat('é', seq, ' ')", "hex(c)"},
    {"varchar(100) charset latin1", BINARY, "repeat('é', seq % 100)", "hex(c)"},
    {"binary(12)", BINARY, "left(" + kAwkwardBytes + ", seq % 10)", "hex(c)"},
    {"varbinary(9)", BINARY, "right(" + kAwkwardBytes + ", seq % 10)", "hex(c)"},
    {"text", BINARY, R"(elt(seq % 3 + 1, '\\N', '', '😀'))", "hex(c)"},
    {"longblob", BINARY, "repeat(" + kAwkwardBytes + ", if(seq % 5000 = 1, 20000, 1))", "hex(c)"},
};

/// The rows with their byte strings in hexadecimal.
Rows hex_rows(const std::vector<DataBlock>& blocks) {
  Rows rows;
  for (const DataBlock& block : blocks) {
    for (size_t row = 0; row < block.num_rows(); ++row) {
      Rows cells;
      for (const Column& column : block.columns()) {
        const std::optional<Value> value = column.value_at(row);
        const std::string text = cell_text(value);
        // Goes through uint8_t so that each byte prints as a number from 00 to FF, the same
        // upper-case form as SQL's hex(c).
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        cells.push_back(value && value->type() == BINARY ? fmt::format("{:02X}", fmt::join(bytes, "")) : text);
      }
      rows.push_back(fmt::format("{}", fmt::join(cells, "\t")));
    }
  }
  // Parallel threads may return rows in any order, so both sides are sorted as text before they
  // are compared.
  std::ranges::sort(rows);
  return rows;
}

TEST(SeqScan, ReturnsEveryRowOfEveryTypeThatARealServerDumped) {
  constexpr size_t kRows = 20'000;
  ReadFields fields{{"id", INT4}};
  std::string definitions, values, cells;
  for (const auto& [sql_type, type, value, expected] : kColumns) {
    // The size is read before the new field is added; id is already there, so numbering starts at
    // c1.
    const std::string name = fields.emplace_back(fmt::format("c{}", fields.size()), type).first;
    definitions += fmt::format(", {} {}", name, sql_type);
    // The field has been added by now, so c1 is NULL where seq % 31 is 3, and c21 where it is 23.
    // Each column thus has its NULLs in rows of its own.
    values += fmt::format(", if(seq % 31 = {}, null, {})", fields.size() + 1, value);
    // Replaces c as a whole word only, so in hex(c) the argument changes while the c in
    // microsecond or concat stays.
    cells += ", " + std::regex_replace(expected, std::regex(R"(\bc\b)"), name);
  }
  const MariaDb server;
  std::istringstream output(server.sql(
      fmt::format("create database db; use db; create table t (id int primary key{}, key (c16, c12));"
                  "insert into t select seq{} from (select cast(seq as signed) seq from seq_1_to_{}) numbers;"
                  "select id{} from t",
                  definitions, values, kRows, cells)));
  Rows expected;
  for (std::string line; std::getline(output, line);) expected.push_back(line);
  std::ranges::sort(expected);
  // A line break inside a printed value would split a row in two; this count shows that none did.
  ASSERT_EQ(expected.size(), kRows);

  const TablesDir tables;
  server.dump("db", tables.path());
  const Node node({.tables = tables.path()});
  for (const uint64_t parallelism : {1, 8}) {
    const Rows rows = hex_rows(unwrap(node.client().run(seqscan("db", "t", fields, {.parallelism = parallelism}))));
    ASSERT_EQ(rows.size(), kRows);
    for (size_t row = 0; row < kRows; ++row) ASSERT_EQ(rows[row], expected[row]);
  }
  // Threads count from 0, so thread(7) shows that the scan with parallelism 8 really used its
  // eighth thread.
  for (const char* line :
       {"loaded db.t: 20000 rows", "open seqscan cursor: db.t", "thread(7) read tuples: ", "drop seqscan cursor"}) {
    EXPECT_THAT(node.log(), HasSubstr(line));
  }
}

TEST(SeqScan, TheHostShutsDownWithACursorLeftOpen) {
  const TablesDir tables;
  tables.add("db", "t", "id int", "1\n");
  const Node node({.tables = tables.path()});
  NodeClient client = node.client();
  // No stop follows the execute, so the task still exists when node is destroyed and shuts the
  // host down.
  EXPECT_EQ(rows_of(client.execute(unwrap(client.prepare(seqscan("db", "t", {{"id", INT4}}))))), Rows{"1"});
}

TEST(Host, EndsWithOneLineOnABadOptionOrDump) {
  const TablesDir tables;
  tables.add("db", "t", "id int", "1\nx\n");
  // The dump is bad in each case, yet the first two report the option, so options are checked
  // before tables are loaded. The third option is valid and lets the host get as far as the second
  // line of the dump.
  const std::pair<std::string, std::string> cases[] = {
      {"--velmora_sn_port=65537", "option '--velmora_sn_port' needs a number from 1 to 65536, not '65537'"},
      {"--colour", "unknown option '--colour'; see --help"},
      {"--lower_case_table_names=1", (tables.path() / "db/t.txt:2: bad value 'x' for column 'id'").string()},
  };
  for (const auto& [option, message] : cases) {
    std::vector<std::string> command = Node::command(1, tables.path(), tables.path());
    command.push_back(option);
    Process host(command);
    EXPECT_EQ(host.wait(), 1);
    EXPECT_EQ(host.output(), "velmora_host: " + message + "\n");
  }
}

}  // namespace
}  // namespace velmora::test
