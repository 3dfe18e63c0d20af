/*
 * Feeds table definitions and tab-separated rows to the dump reader and checks the resulting
 * indexes, or the line and wording of the refusal. Two helpers turn an outcome into text, so that
 * a case is just an input and an expected string. The row tests use the same loading path as the
 * definition tests, with a valid definition in front.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dump/dump_error.h"
#include "dump/row_reader.h"
#include "support/local_host.h"

namespace velmora::host {
namespace {

using testing::ElementsAre;

/// Each index as "name(field field ...)".
std::vector<std::string> indexes_of(const std::string& sql) {
  const auto table = make_table("db/t", parse_table_definition(sql), Page::kCapacity);
  std::vector<std::string> indexes;
  for (const auto& index : table->indexes) {
    std::string text = index->name + "(";
    for (const RecordField& field : index->leaf.fields()) text += field.column->name + " ";
    // Each field leaves a space behind it, and the last space becomes the bracket: "c(c b " ends
    // as "c(c b)".
    text.back() = ')';
    indexes.push_back(text);
  }
  return indexes;
}

/// The line and the reason of the failure to load a table.
std::string failure_of(const std::string& sql, const std::string& rows) {
  const std::string* file = &sql;
  try {
    const auto table = make_table("db/t", parse_table_definition(sql), Page::kCapacity);
    // An error's offset counts from the start of the text being read, so from here on lines are
    // counted in the rows and no longer in the definition.
    file = &rows;
    load_rows(*table, rows);
    return "loaded";
  } catch (const DumpError& error) {
    return std::to_string(1 + std::ranges::count(file->substr(0, error.offset), '\n')) + ": " + error.what();
  }
}

TEST(Dump, ChoosesTheClusteredKeyAndCompletesTheOthers) {
  // The clustered index holds the primary key, two system columns and then the remaining columns.
  // A secondary index is completed with the primary key columns it lacks: (c, b) gains only `key`,
  // while (c) gains both. The second index on c has no name of its own and becomes c_2, since c is
  // taken.
  EXPECT_THAT(indexes_of(R"(-- a comment
    /*!40101 SET NAMES utf8mb4 */; DROP TABLE IF EXISTS `t`; # another
    Create Table If Not Exists db.`t` (
      `key` INT(11) UNSIGNED NOT NULL AUTO_INCREMENT COMMENT 'a, \' (',
      b decimal(5,2) default -1.5e-1 /* , */ null, c varchar(3) character set latin1 DEFAULT _latin1'it''s',
      d timestamp(3) default current_timestamp(3) on update current_timestamp(3) check (d > 0),
      index (c, b) using btree, constraint u unique (d, b), PRIMARY KEY (b ASC, `key`), key (c),
      constraint f foreign key (b) references other (x) on delete cascade
    ) ENGINE=InnoDB AUTO_INCREMENT=5 DEFAULT CHARSET=utf8mb3 COMMENT='partition';)"),
              ElementsAre("PRIMARY(b key DB_TRX_ID DB_ROLL_PTR c d)", "c(c b key)", "u(d b key)", "c_2(c b key)"));
  // Without a primary key, a unique key over NOT NULL columns becomes the clustered one and moves
  // to the front. The key on `a` comes first in the text but cannot serve, because `a` may be
  // NULL.
  EXPECT_THAT(indexes_of("create table t (a int unique, b int not null, unique key k (b))"),
              ElementsAre("k(b DB_TRX_ID DB_ROLL_PTR a)", "a(a b)"));
  // With no usable key at all, a hidden row id is the clustered key, and the secondary index ends
  // with it.
  EXPECT_THAT(indexes_of("create table t (a int unique)"),
              ElementsAre("GEN_CLUST_INDEX(DB_ROW_ID DB_TRX_ID DB_ROLL_PTR a)", "a(a DB_ROW_ID)"));
}

TEST(Dump, RefusesWhatTheHostCannotModel) {
  const std::pair<std::string, std::string> cases[] = {
      {"(a int,\nb enum('x'))", "2: the column type 'enum' is not supported"},
      {"(a int, b int as (a + 1))", "1: generated columns are not supported"},
      {"(a varchar(9), key (a(3)))", "1: prefix keys are not supported"},
      {"(a int, key (a desc))", "1: descending keys are not supported"},
      {"(a text, fulltext key (a))", "1: fulltext keys are not supported"},
      {"(a text,\nkey (a))", "2: the column 'a' is too long for a key"},
      {"(a int,\n\nkey (b))", "3: the key column 'b' is unknown"},
      {"(a int)\n/*!50100 PARTITION BY HASH (a) */", "2: partitions are not supported"},
      {"(a decimal(66,2))", "1: decimal cannot have this size"},
      {"(a char(1) charset gbk)", "1: the character set or collation 'gbk_chinese_ci' is not supported"},
      {"(a int);\ninsert into t values (1)", "2: only one CREATE TABLE is supported here, found 'insert'"},
      {"(a int default 'x", "1: a quote is not closed"},
      {"(a int", "1: expected ')', found the end of the file"},
  };
  // The text put in front has no newline, so the expected line counts from the first line of the
  // case itself.
  for (const auto& [definition, failure] : cases) EXPECT_EQ(failure_of("create table t " + definition, ""), failure);
}

TEST(Dump, RefusesBadRowsWithTheirLine) {
  const std::string sql = "create table t (id tinyint primary key, s varchar(3) unique, d date)";
  const std::string good = "2\ta\\\nb\t\\N\n";  // two lines of the file
  // The first case shows what is let in: zero dates, a zero month and day, repeated NULLs in a
  // unique column and a last row without a newline. In the last case 'É' collides with 'e' because
  // the unique key compares by collation, not by bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"1\t\\N\t0000-00-00\n3\t\\N\t2020-00-00", "loaded"},
      {"128\tx\t\\N\n", "3: bad value '128' for column 'id'"},
      {"1.5\tx\t\\N\n", "3: bad value '1.5' for column 'id'"},
      {"\\N\tx\t\\N\n", "3: column 'id' cannot be NULL"},
      {"1\tlong\t\\N\n", "3: bad value 'long' for column 's'"},
      {"1\t\xFF\t\\N\n", "3: bad value '\xFF' for column 's'"},
      {"1\tx\t2023-02-29\n", "3: bad value '2023-02-29' for column 'd'"},
      {"1\tx\n", "3: the row has 2 of 3 fields"},
      {"1\tx\t\\N\t\n", "3: the row has more than 3 fields"},
      {"1\tx\t\\N\n2\ty\t\\N\n", "4: duplicate entry '2' for key 'PRIMARY'"},
      {"3\te\t\\N\n1\tÉ\t\\N\n", "4: duplicate entry 'É' for key 's'"},
  };
  for (const auto& [rows, failure] : cases) EXPECT_EQ(failure_of(sql, good + rows), failure);
}

TEST(Dump, IsSplitOnlyAtTheEndsOfRows) {
  // A newline ends a row only after an even number of backslashes. After one or three it is
  // escaped and stays inside the field; after two, the pair is a literal backslash and the row
  // ends.
  EXPECT_THAT(split_at_rows("a\\\nb\nc\\\\\nd\\\\\\\ne", 1), ElementsAre("a\\\nb\n", "c\\\\\n", "d\\\\\\\ne"));
}

}  // namespace
}  // namespace velmora::host
