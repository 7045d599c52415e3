/*
 * Tests THostCustomQuery, which keeps named SQL conditions in the HostQueries table. Each
 * condition is keyed by source, user and name. The HostDbTest fixture supplies the pool, plus Exec
 * and Count, which seed and inspect rows directly. Each test builds a fresh THostCustomQuery on
 * that pool and checks listing, lookup, saving, removal, whole-list replacement with validation,
 * the edit hook and row counting, including that each operation touches only its own source and
 * user.
 */
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "host/HostCustomQuery.h"
#include "host/HostDb.h"
#include "host/HostFixture.h"

namespace korva::host::test {
namespace {

// The two sources the tests file conditions under. HostQueries stores them as plain text in its
// second column.
const std::string kPersons = "TJPersonBaseView";
const std::string kContracts = "TJContract";

class CustomQueryTest : public HostDbTest {
 protected:
  // The output starts with a stray entry, so each comparison also proves that ListQueries replaces
  // the vector's contents rather than appending to them.
  std::vector<std::string> List(THostCustomQuery& queries, const std::string& source,
                                const std::string& user) {
    std::vector<std::string> names = {"left over"};
    queries.ListQueries(source, user, names);
    return names;
  }
};

TEST_F(CustomQueryTest, ListsTheUsersConditionsOfASourceInDisplayOrder) {
  // Columns are user, source, name, condition SQL and display order. The doubled quotes are SQL
  // escapes, so the stored condition holds single quotes. The first user's two person conditions
  // are inserted with orders 2 then 1, so the expected reversed listing shows ListQueries sorts by
  // the last column.
  Exec("insert into HostQueries values "
       "('wang', 'TJPersonBaseView', '本月', 'RegDate >= ''2024-05-01''', 2), "
       "('wang', 'TJPersonBaseView', '全部', '1=1', 1), "
       "('wang', 'TJContract', '有效', 'WriteDate > RegDate', 1), "
       "('li', 'TJPersonBaseView', '李的', '1=1', 1)");
  THostCustomQuery queries(*pool_);
  struct Case {
    std::string source, user;
    std::vector<std::string> names;
  };
  // A user with no condition for a source gets an empty list. The uppercase user finds nothing, so
  // the user is matched case-sensitively.
  const std::vector<Case> cases = {
      {kPersons, "wang", {"全部", "本月"}},
      {kContracts, "wang", {"有效"}},
      {kPersons, "li", {"李的"}},
      {kContracts, "li", {}},
      {kPersons, "WANG", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(List(queries, c.source, c.user), c.names) << c.source << " " << c.user;
}

TEST_F(CustomQueryTest, GetQuerySqlFindsOnlyAnExistingCondition) {
  Exec("insert into HostQueries values "
       "('wang', 'TJPersonBaseView', '本月', 'RegDate >= ''2024-05-01''', 1)");
  THostCustomQuery queries(*pool_);
  // The output is preset so the test can show that a failed lookup leaves it untouched.
  std::string sql = "unchanged";
  EXPECT_TRUE(queries.GetQuerySQL(kPersons, "wang", "本月", sql));
  EXPECT_EQ(sql, "RegDate >= '2024-05-01'");
  sql = "unchanged";
  EXPECT_FALSE(queries.GetQuerySQL(kContracts, "wang", "本月", sql));
  EXPECT_FALSE(queries.GetQuerySQL(kPersons, "li", "本月", sql));
  // A prefix of an existing name does not match, so names are compared whole.
  EXPECT_FALSE(queries.GetQuerySQL(kPersons, "wang", "本", sql));
  EXPECT_EQ(sql, "unchanged");
}

TEST_F(CustomQueryTest, SaveAppendsNewNamesAndReplacesTheSqlOfKnownOnes) {
  THostCustomQuery queries(*pool_);
  // The saves are b, then a, then one under the other source, then b again with new SQL. The list
  // stays b, a and the table holds 3 rows, so re-saving a known name keeps its position and row
  // and only its SQL changes.
  queries.SaveQuery(kPersons, "wang", "b", "Name = 'O''Neil'");
  queries.SaveQuery(kPersons, "wang", "a", "1=1");
  queries.SaveQuery(kContracts, "wang", "c", "1=0");
  queries.SaveQuery(kPersons, "wang", "b", "Sex = '男'");
  EXPECT_EQ(List(queries, kPersons, "wang"), (std::vector<std::string>{"b", "a"}));
  std::string sql;
  ASSERT_TRUE(queries.GetQuerySQL(kPersons, "wang", "b", sql));
  EXPECT_EQ(sql, "Sex = '男'");
  EXPECT_EQ(Count("HostQueries"), 3);
  // A name with a quote is stored as given.
  queries.SaveQuery(kPersons, "o'neil", "it's", "1=1");
  EXPECT_EQ(List(queries, kPersons, "o'neil"), (std::vector<std::string>{"it's"}));
}

TEST_F(CustomQueryTest, RemoveTakesOutOneConditionOnly) {
  THostCustomQuery queries(*pool_);
  queries.SaveQuery(kPersons, "wang", "a", "1=1");
  queries.SaveQuery(kContracts, "wang", "a", "1=1");
  queries.SaveQuery(kPersons, "li", "a", "1=1");
  // A second removal of the same key returns false. The same name under another source or another
  // user survives.
  EXPECT_TRUE(queries.RemoveQuery(kPersons, "wang", "a"));
  EXPECT_FALSE(queries.RemoveQuery(kPersons, "wang", "a"));
  EXPECT_EQ(List(queries, kPersons, "wang"), std::vector<std::string>{});
  EXPECT_EQ(List(queries, kContracts, "wang"), std::vector<std::string>{"a"});
  EXPECT_EQ(List(queries, kPersons, "li"), std::vector<std::string>{"a"});
}

TEST_F(CustomQueryTest, EditQueriesCallsTheHookWithUserAndSource) {
  THostCustomQuery queries(*pool_);
  // Without a hook, EditQueries returns without effect and without throwing.
  queries.EditQueries("wang", kPersons);  // no hook: nothing happens
  std::vector<std::string> calls;
  queries.SetEditHook([&](const std::string& user, const std::string& source) {
    calls.push_back(user + "|" + source);
  });
  queries.EditQueries("wang", kContracts);
  EXPECT_EQ(calls, std::vector<std::string>{"wang|TJContract"});
}

TEST_F(CustomQueryTest, ReplaceStoresTheWholeListInItsOrder) {
  Exec("insert into HostQueries values ('wang', 'TJPersonBaseView', '旧', '1=1', 1), "
       "('wang', 'TJContract', '有效', '1=1', 1), ('li', 'TJPersonBaseView', '李的', '1=1', 1)");
  THostCustomQuery queries(*pool_);
  // The first name has surrounding spaces and comes back trimmed from LoadQueries, so
  // ReplaceQueries trims names before storing. The stored order follows the list, not the names'
  // sort order.
  const std::vector<TSavedQuery> list = {{" 乙 ", "Sex = '男'"}, {"甲", "1=1"}, {"丙", "Age > 40"}};
  queries.ReplaceQueries(kPersons, "wang", list);
  EXPECT_EQ(queries.LoadQueries(kPersons, "wang"),
            (std::vector<TSavedQuery>{{"乙", "Sex = '男'"}, {"甲", "1=1"}, {"丙", "Age > 40"}}));
  EXPECT_EQ(List(queries, kPersons, "wang"), (std::vector<std::string>{"乙", "甲", "丙"}));
  // Other users and sources keep theirs.
  EXPECT_EQ(List(queries, kContracts, "wang"), (std::vector<std::string>{"有效"}));
  EXPECT_EQ(List(queries, kPersons, "li"), (std::vector<std::string>{"李的"}));
}

TEST_F(CustomQueryTest, ReplaceRefusesABadListAndKeepsTheOldOne) {
  Exec("insert into HostQueries values ('wang', 'TJPersonBaseView', '旧', '1=1', 1)");
  THostCustomQuery queries(*pool_);
  // Each case pairs a bad list with the exact EHostError message: a blank name, two names equal
  // after trimming, and a condition of only whitespace. After every refusal the old condition is
  // still listed, so validation runs before the old list is removed.
  const std::vector<std::pair<std::vector<TSavedQuery>, std::string>> cases = {
      {{{"  ", "1=1"}}, "条件名称不能为空。"},
      {{{"甲", "1=1"}, {"甲 ", "2=2"}}, "条件名称重复: 甲"},
      {{{"甲", " \n "}}, "条件“甲”没有内容。"},
  };
  for (const auto& [list, message] : cases) {
    try {
      queries.ReplaceQueries(kPersons, "wang", list);
      // Reached only if ReplaceQueries accepted a list it should have refused.
      ADD_FAILURE() << message;
    } catch (const EHostError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(List(queries, kPersons, "wang"), (std::vector<std::string>{"旧"}));
  }
}

TEST_F(CustomQueryTest, CountRowsRunsTheConditionOnTheSource) {
  Exec("insert into TJContract (Code, UnitName) values ('A1', '甲厂'), ('A2', '乙厂'), ('A3', '甲厂')");
  THostCustomQuery queries(*pool_);
  EXPECT_EQ(queries.CountRows(kContracts, "UnitName = '甲厂'"), 2);
  EXPECT_EQ(queries.CountRows(kContracts, "1=0"), 0);
  // A condition naming an unknown column fails in the database layer with Exception. A source that
  // is not a plain table name is refused with EHostError, and the count of 3 that follows shows
  // the refused call changed nothing.
  EXPECT_THROW(queries.CountRows(kContracts, "NoSuchColumn = 1"), Exception);
  EXPECT_THROW(queries.CountRows("TJContract; delete from TJContract", "1=1"), EHostError);
  EXPECT_EQ(queries.CountRows(kContracts, "1=1"), 3);
}

}  // namespace
}  // namespace korva::host::test
