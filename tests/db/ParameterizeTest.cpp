/*
 * Checks ParameterizeLiterals, which rewrites the quoted string literals of a single data
 * statement into numbered ?N parameters and returns their unquoted values. It returns false when
 * it declines to rewrite. It then runs such statements on a real SQLite file to show the column
 * names the engine reports.
 */
#include <gtest/gtest.h>

#include "db/SqliteEngine.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

TEST(ParameterizeLiterals, StringLiteralsBecomeNumberedParameters) {
  // Per the cases, quotes inside "..." or [...] identifiers and after -- are not literals, and a
  // doubled quote becomes one in the value. A trailing semicolon and blanks are dropped. Literals
  // in the first select list stay as column names. A statement with its own markers, two
  // statements, a blob or unclosed literal, DDL, or nothing left to replace is refused.
  struct Case {
    const char* sql;
    bool used;
    const char* tpl;
    std::vector<std::string> values;
  } cases[] = {
      {"select * from T where BarID = 'B1' and Name = 'O''Neil'", true,
       "select * from T where BarID = ?1 and Name = ?2", {"B1", "O'Neil"}},
      {"  INSERT into T(a, b) values('x', 5);  ", true, "  INSERT into T(a, b) values(?1, 5)",
       {"x"}},
      {"update \"T'x\" set [a'b] = '' -- it's\n where c = 'q'", true,
       "update \"T'x\" set [a'b] = ?1 -- it's\n where c = ?2", {"", "q"}},
      {"delete from T where a like ? || 'x'", false, "", {}},           // own parameter
      {"insert into P values('a', :P)", false, "", {}},                 // blob marker
      {"select 1; select 'a'", false, "", {}},                          // two statements
      {"select X'00ff' from T where a = 'b'", false, "", {}},           // blob literal
      {"create table T(a text default 'x')", false, "", {}},            // not data
      {"select count(*) from T", false, "", {}},                        // nothing to replace
      {"select * from T where a = 'open", false, "", {}},               // left to the engine
      {"selected_view = 'x'", false, "", {}},                           // not a statement
      // literals of the select list name their columns and stay
      {"select 'x', Name from T where Code = 'a'", true,
       "select 'x', Name from T where Code = ?1", {"a"}},
      {"select 'x' as K, (select 'y' from U where a = 'z') from T where b = 'c'", true,
       "select 'x' as K, (select 'y' from U where a = 'z') from T where b = ?1", {"c"}},
      {"select DateFrom, 'x' from_t, [from] from T where a = 'b'", true,
       "select DateFrom, 'x' from_t, [from] from T where a = ?1", {"b"}},
      {"select 'a' from T union select 'b' from U", true,
       "select 'a' from T union select ?1 from U", {"b"}},
      {"insert into T select 'x', b from U where c = 'd'", true,
       "insert into T select ?1, b from U where c = ?2", {"x", "d"}},
      {"select 'x'", false, "", {}},
      {"select 'x', 'y' from T", false, "", {}},
  };
  for (const auto& c : cases) {
    std::string tpl;
    std::vector<std::string> values;
    EXPECT_EQ(ParameterizeLiterals(c.sql, tpl, values), c.used) << c.sql;
    // Refused statements are only checked for the false result, not for what the outputs hold.
    if (!c.used) continue;
    EXPECT_EQ(tpl, c.tpl) << c.sql;
    EXPECT_EQ(values, c.values) << c.sql;
  }
}

// The statements the library writes differ only in their values, so they share one
// template (and so one prepared statement); the columns keep the names they have
// without the rewrite.
TEST(ParameterizeLiterals, DataStatementsShareATemplateAndKeepTheirColumnNames) {
  std::string first, second;
  std::vector<std::string> values;
  ASSERT_TRUE(ParameterizeLiterals("select 'x', Name from T where Name = 'a'", first, values));
  // The same values vector is reused; only the two templates are compared.
  ASSERT_TRUE(ParameterizeLiterals("select 'x', Name from T where Name = 'b'", second, values));
  EXPECT_EQ(first, second);

  test::TempDir dir;
  const std::string path = dir.File("c.db");
  test::MakeSqliteFile(path, "create table T(Name varchar(10)); insert into T values('a'), ('b');");
  SqliteEngine engine(path);
  engine.Connect();
  TDataSet ds;
  for (const char* name : {"a", "b"}) {
    // The original text goes to the engine. The select-list literal keeps its quoted text as
    // column name, and the aliased one takes its alias, on both rounds.
    engine.Open(std::string("select 'x', Name, 'y' AS Tag from T where Name = '") + name + "'", {},
                ds);
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.FieldNameAt(0), "'x'");
    EXPECT_EQ(ds.FieldNameAt(1), "Name");
    EXPECT_EQ(ds.FieldNameAt(2), "Tag");
    ds.First();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), name);
    EXPECT_EQ(ds.Fields(0).AsString(), "x");
  }
}

}  // namespace
}  // namespace korva
