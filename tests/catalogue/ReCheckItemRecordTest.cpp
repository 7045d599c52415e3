// Re-check rules against the embedded database: matching by priority and
// substring, the uniqueness test, list reads, writes and their failure messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/ReCheckItemRecord.h"
#include "common/Exceptions.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

// Derives from the schema database fixture, whose SetUp may skip the test when this engine has no
// server; rule_ is then left null. TearDown destroys rule_ before the base teardown runs, while
// the pool it was built on is still there.
class ReCheckItemRecordTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    rule_ = std::make_unique<TReCheckItemRecord>(*pool_);
  }
  void TearDown() override {
    rule_.reset();
    SchemaDbTest::TearDown();
  }

  // A rule row written with the raw sqlite3 API; texts are taken as they stand.
  void AddRule(int id, const std::string& codes, int pri, const std::string& items = "",
               const std::string& process = "") {
    Exec(
        "INSERT INTO TJReCheckItemRecords (ID, ProcessName, CheckItemNames, reCheckItemcodes, "
        "PRI) VALUES (" +
        std::to_string(id) + ", " + Literal(process) + ", " + Literal(items) + ", " +
        Literal(codes) + ", " + std::to_string(pri) + ");");
  }
  // Wraps the text in single quotes and doubles each inner quote, so A'B becomes 'A''B' and is
  // stored exactly as given.
  static std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }

  // The ID of the rule that matching `code` reads; -1 when none matches.
  int MatchedRule(const std::string& code) {
    // CodeMatchWhere builds the substring condition; FindFirstByPriority reads the matching row
    // with the lowest PRI into rule_, whose ID then identifies that row.
    rule_->SetWhere(TReCheckItemRecord::CodeMatchWhere(code));
    return rule_->FindFirstByPriority() == 0 ? rule_->ID : -1;
  }

  // Passes only when the message starts with the prefix and something follows it, namely the
  // cause.
  static void ExpectPrefixed(const std::string& message, const std::string& prefix) {
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size()) << "the cause is missing";
  }

  std::unique_ptr<TReCheckItemRecord> rule_;
};

TEST_F(ReCheckItemRecordTest, NewRuleHasTheTableDefaults) {
  EXPECT_EQ(rule_->GetTableName(), "TJReCheckItemRecords");
  EXPECT_EQ(rule_->GetFields(), "*");
  EXPECT_EQ(rule_->GetWhere(), "1=1");
  EXPECT_EQ(rule_->GetOrderBy(), "1 Desc");
}

// Matching is substring containment, so 0009 matches rule 5's 000090;000091;. Among all matching
// rules the lowest PRI wins: 000056 matches rules 1, 2 and 3 with PRI 5, 1 and 3, so rule 2 wins.
// 000078 matches rule 3 (PRI 3) and rule 4 (PRI 7), so rule 3 wins.
TEST_F(ReCheckItemRecordTest, MatchingReadsTheCoveringRuleWithTheLowestPriority) {
  AddRule(1, "000056;", 5, "000012;");
  AddRule(2, "000056;", 1, "000034;");
  AddRule(3, "000056;000078;", 3);
  AddRule(4, "000078;", 7);
  AddRule(5, "000090;000091;", 2);
  const struct {
    const char* code;
    int rule;
  } cases[] = {
      {"000056", 2},  // equal codes, the lower priority wins
      {"000078", 3},  // overlapping rules: the one listing two codes has priority 3
      {"000091", 5},  // a code anywhere in the list matches
      {"0009", 5},    // a substring of a code matches too
      {"000099", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchedRule(c.code), c.rule) << c.code;

  // After a match, every property of rule_ holds that row's values.
  ASSERT_EQ(MatchedRule("000056"), 2);
  EXPECT_EQ(rule_->CheckItemNames, "000034;");
  EXPECT_EQ(rule_->reCheckItemcodes, "000056;");
  EXPECT_EQ(rule_->PRI, 1);
}

// A failed match returns -1 and leaves all properties from the previous successful read.
TEST_F(ReCheckItemRecordTest, NoMatchKeepsThePreviousProperties) {
  AddRule(7, "000056;", 4, "000012;", "hearing");
  ASSERT_EQ(MatchedRule("000056"), 7);
  EXPECT_EQ(MatchedRule("000099"), -1);
  EXPECT_EQ(rule_->ID, 7);
  EXPECT_EQ(rule_->ProcessName, "hearing");
  EXPECT_EQ(rule_->CheckItemNames, "000012;");
  EXPECT_EQ(rule_->PRI, 4);
}

// Each quote in the code is doubled, so quote-and-SQL text stays inside the literal and is
// searched for as plain text; it matches no rule, while the stored code A'B is found.
TEST_F(ReCheckItemRecordTest, MatchConditionQuotesTheCode) {
  EXPECT_EQ(TReCheckItemRecord::CodeMatchWhere("000056"),
            "CharIndex('000056', reCheckItemCodes) > 0 ");
  EXPECT_EQ(TReCheckItemRecord::CodeMatchWhere("0') > 0 or ('1"),
            "CharIndex('0'') > 0 or (''1', reCheckItemCodes) > 0 ");
  AddRule(1, "000056;", 1);
  AddRule(2, "A'B;", 2);
  EXPECT_EQ(MatchedRule("A'B"), 2);
  EXPECT_EQ(MatchedRule("0') > 0 or ('1"), -1);
}

// Find takes the first row its where clause yields, without the priority ordering that
// FindFirstByPriority applies, so rule 1 with PRI 9 is read. A miss returns -1 and leaves ID at 1.
TEST_F(ReCheckItemRecordTest, FindReadsTheFirstRowOfTheWhereClause) {
  AddRule(1, "000056;", 9, "000012;", "first");
  AddRule(2, "000056;", 1);
  rule_->SetWhere("reCheckItemcodes = '000056;'");
  ASSERT_EQ(rule_->Find(), 0);
  EXPECT_EQ(rule_->ID, 1);  // table order, not priority
  EXPECT_EQ(rule_->ProcessName, "first");
  rule_->SetWhere("ID = 42");
  EXPECT_EQ(rule_->Find(), -1);
  EXPECT_EQ(rule_->ID, 1);
}

// IsCodesUnique is false only when some rule's reCheckItemcodes equals the given text exactly. A
// single code from a two-code rule, the prefix O' of O'1; and the empty string all count as
// unique. Adding a rule holding exactly 000056; makes that text non-unique.
TEST_F(ReCheckItemRecordTest, CodesAreUniqueUnlessARuleHoldsExactlyThem) {
  AddRule(1, "000056;000078;", 1);
  AddRule(2, "O'1;", 1);
  const struct {
    const char* codes;
    bool unique;
  } cases[] = {
      {"000056;", true}, {"000078;", true}, {"000056;000078;", false},
      {"O'1;", false},   {"O'", true},      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(rule_->IsCodesUnique(c.codes), c.unique) << c.codes;
  AddRule(3, "000056;", 2);
  EXPECT_FALSE(rule_->IsCodesUnique("000056;"));
}

// LoadList first empties the list (the pre-added object is gone), then reads the rows by ascending
// PRI: 10, 20, 30, 40 gives IDs 2, 3, 1, 4. A limit of 2 keeps the first two. The where argument
// filters the rows, and no match leaves an empty list while still returning 0.
TEST_F(ReCheckItemRecordTest, LoadListReadsRulesInPriorityOrder) {
  AddRule(1, "000001;", 30);
  AddRule(2, "000002;", 10);
  AddRule(3, "000003;", 20, "000009;", "p'3");
  AddRule(4, "000004;", 40);
  TDBObjectList list;
  list.Add(new TReCheckItemRecord(*pool_));  // emptied by the read
  ASSERT_EQ(rule_->LoadList("1=1", list, -1), 0);
  ASSERT_EQ(list.Count(), 4);
  const int order[] = {2, 3, 1, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.ItemAs<TReCheckItemRecord>(i)->ID, order[i]);
  // Index 1 holds rule 3 (PRI 20), the one written with a quoted process name.
  const auto* third = list.ItemAs<TReCheckItemRecord>(1);
  EXPECT_EQ(third->ProcessName, "p'3");
  EXPECT_EQ(third->CheckItemNames, "000009;");
  EXPECT_EQ(third->reCheckItemcodes, "000003;");
  EXPECT_EQ(third->PRI, 20);

  ASSERT_EQ(rule_->LoadList("1=1", list, 2), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TReCheckItemRecord>(1)->ID, 3);

  ASSERT_EQ(rule_->LoadList("PRI > 15", list, -1), 0);
  EXPECT_EQ(list.Count(), 3);
  ASSERT_EQ(rule_->LoadList("PRI > 99", list, -1), 0);
  EXPECT_EQ(list.Count(), 0);
}

// Rule 2 is added after the first load and a transaction is opened through another object on the
// same pool. LoadList then throws EDBException, and the list still holds only the one earlier row,
// so it is not emptied before the failure. The rollback ends the transaction before the check.
TEST_F(ReCheckItemRecordTest, LoadListInsideAnOpenTransactionLeavesTheListAlone) {
  AddRule(1, "000001;", 1);
  TDBObjectList list;
  rule_->LoadList("1=1", list, -1);
  AddRule(2, "000002;", 2);
  TDBObject session(*pool_);
  session.Operator().BeginTrans();
  EXPECT_THROW(rule_->LoadList("1=1", list, -1), EDBException);
  session.Operator().RollbackTrans();
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(ReCheckItemRecordTest, InsertWritesTheRuleWithQuotes) {
  // The quotes in ProcessName and CheckItemNames must reach the row unchanged.
  rule_->ProcessName = "noise 'A'";
  rule_->CheckItemNames = "000012;0'34;";
  rule_->reCheckItemcodes = "000056;";
  rule_->PRI = 3;
  rule_->ID = 99;  // the database assigns the ID
  ASSERT_EQ(rule_->Insert(false), 0);
  ASSERT_EQ(Count("TJReCheckItemRecords"), 1);
  EXPECT_NE(Query("select ID from TJReCheckItemRecords"), "99");
  EXPECT_EQ(Query("select ProcessName from TJReCheckItemRecords"), "noise 'A'");
  EXPECT_EQ(Query("select CheckItemNames from TJReCheckItemRecords"), "000012;0'34;");
  EXPECT_EQ(Query("select PRI from TJReCheckItemRecords"), "3");
  EXPECT_EQ(rule_->ID, 99);  // not read back
}

TEST_F(ReCheckItemRecordTest, UpdateRewritesOnlyTheRuleOfItsID) {
  AddRule(1, "000056;", 1, "000012;");
  AddRule(2, "000056;", 2, "000012;");
  TDBObjectList list;
  rule_->LoadList("1=1", list, -1);
  auto* second = list.ItemAs<TReCheckItemRecord>(1);
  ASSERT_EQ(second->ID, 2);
  second->CheckItemNames = "0'99;";
  second->PRI = 0;
  // Update picks its row by ID: rule 2 changes while rule 1, which has the same codes, keeps its
  // names and PRI.
  ASSERT_EQ(second->Update(true), 0);
  EXPECT_EQ(Query("select CheckItemNames from TJReCheckItemRecords where ID = 2"), "0'99;");
  EXPECT_EQ(Query("select PRI from TJReCheckItemRecords where ID = 2"), "0");
  EXPECT_EQ(Query("select CheckItemNames from TJReCheckItemRecords where ID = 1"), "000012;");
  EXPECT_EQ(Query("select PRI from TJReCheckItemRecords where ID = 1"), "1");
}

TEST_F(ReCheckItemRecordTest, DeleteRemovesTheRowsOfTheWhereClause) {
  AddRule(1, "000056;", 1);
  AddRule(2, "000078;", 2);
  // Delete removes the rows matching the object's where clause, not those matching its ID
  // property.
  rule_->SetWhere("ID = 2");
  EXPECT_EQ(rule_->Delete(true), 0);
  EXPECT_EQ(Count("TJReCheckItemRecords"), 1);
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 1"), 1);
}

// Two kinds of failure are told apart. A view without the ID column lets the query run but fails
// while loading a row; that message is the prefix plus GetLastError, so the object keeps the cause
// unprefixed. An unknown column fails in the query itself and is raised without the prefix.
TEST_F(ReCheckItemRecordTest, ReadFailuresArePrefixedQueryFailuresAreNot) {
  // A row without the rule's ID makes the read fail.
  AddRule(1, "000056;", 1);
  Exec("CREATE VIEW RulesWithoutID AS SELECT PRI, reCheckItemcodes FROM TJReCheckItemRecords;");
  const struct {
    const char* prefix;
    // A pointer to a member function lets Find and FindFirstByPriority run through the same
    // checks.
    int (TReCheckItemRecord::*read)();
  } reads[] = {
      {"查找信息出现错误！", &TReCheckItemRecord::Find},
      {"查找信息出现错误！", &TReCheckItemRecord::FindFirstByPriority},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.prefix);
    // The table name and where clause are set again on each pass, because the second half of the
    // loop changes them.
    rule_->SetTableName("RulesWithoutID");
    rule_->SetWhere("1=1");
    try {
      (rule_.get()->*r.read)();
      FAIL() << "a row without ID loaded";
    } catch (const Exception& e) {
      ExpectPrefixed(e.Message(), r.prefix);
      // The object keeps the unprefixed cause.
      EXPECT_EQ(e.Message(), r.prefix + rule_->GetLastError());
    }
    rule_->SetTableName("TJReCheckItemRecords");
    rule_->SetWhere("NoSuchColumn = 1");
    try {
      (rule_.get()->*r.read)();
      FAIL() << "a broken query succeeded";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().rfind(r.prefix, 0), 0u) << e.Message();
    }
  }
}

// Insert and Update against a missing table throw messages that start with their own prefixes. For
// Delete, the ETJDBException handler comes first, so a replaced error is reported as such; an
// engine error, from an unknown column or an empty where clause, must arrive as EDatabaseError
// without the delete prefix.
TEST_F(ReCheckItemRecordTest, WriteFailuresCarryTheirMessages) {
  rule_->SetTableName("NoSuchTable");
  try {
    rule_->Insert(false);
    FAIL();
  } catch (const Exception& e) {
    ExpectPrefixed(e.Message(), "保存信息时出现错误!");
  }
  try {
    rule_->Update(false);
    FAIL();
  } catch (const Exception& e) {
    ExpectPrefixed(e.Message(), "更新数据表时出现错误!");
  }
  // Only a domain database error is replaced; an engine error passes unchanged.
  rule_->SetTableName("TJReCheckItemRecords");
  for (const char* where : {"NoSuchColumn = 1", ""}) {
    SCOPED_TRACE(where);
    rule_->SetWhere(where);
    try {
      rule_->Delete(false);
      FAIL() << "delete succeeded";
    } catch (const ETJDBException&) {
      FAIL() << "an engine error was replaced";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).find("删除信息出现错误！"), std::string::npos);
    }
  }
}

TEST_F(ReCheckItemRecordTest, LoadFromDataSetOfNoRow) {
  // LoadFromDataSet returns -1 both for a null data set and for an opened one with no rows, as
  // this table is empty here.
  EXPECT_EQ(rule_->LoadFromDataSet(nullptr), -1);
  rule_->OpenSQL("select * from TJReCheckItemRecords");
  EXPECT_EQ(rule_->LoadFromDataSet(rule_->GetDataSet()), -1);
}

}  // namespace
}  // namespace korva
